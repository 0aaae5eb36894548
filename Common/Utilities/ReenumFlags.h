#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "Common/Utilities/OptionStringConvertible.h"

namespace vx {

// Why an item is enumerated again.
struct ReenumFlags : OptionSet<ReenumFlags, std::uint32_t> {
  using OptionSet::OptionSet;

  static const ReenumFlags List;
  static const ReenumFlags Sync;
  static const ReenumFlags Local;
  static const ReenumFlags Pin;
  static const ReenumFlags Unpin;
  static const ReenumFlags ListLocal;
  static const ReenumFlags LocalDel;
  static const ReenumFlags SyncLater;

  static constexpr auto flagNames();
};

inline constexpr ReenumFlags ReenumFlags::List{0x1U};
inline constexpr ReenumFlags ReenumFlags::Sync{0x2U};
inline constexpr ReenumFlags ReenumFlags::Local{0x4U};
inline constexpr ReenumFlags ReenumFlags::Pin{0x8U};
inline constexpr ReenumFlags ReenumFlags::Unpin{0x10U};
inline constexpr ReenumFlags ReenumFlags::ListLocal{0x20U};
inline constexpr ReenumFlags ReenumFlags::LocalDel{0x40U};
inline constexpr ReenumFlags ReenumFlags::SyncLater{0x80U};

constexpr auto ReenumFlags::flagNames() {
  return std::array{
      std::pair{ReenumFlags::List, std::string_view("List")},
      std::pair{ReenumFlags::Sync, std::string_view("Sync")},
      std::pair{ReenumFlags::Local, std::string_view("Local")},
      std::pair{ReenumFlags::Pin, std::string_view("Pin")},
      std::pair{ReenumFlags::Unpin, std::string_view("Unpin")},
      std::pair{ReenumFlags::ListLocal, std::string_view("ListLocal")},
      std::pair{ReenumFlags::LocalDel, std::string_view("LocalDel")},
      std::pair{ReenumFlags::SyncLater, std::string_view("SyncLater")},
  };
}

}  // namespace vx
