/*
 * Holds three one-bit permissions in a 64-bit value and pairs them with their names, built on
 * OptionSet in the same way as FileFlags.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "Common/Utilities/OptionStringConvertible.h"

namespace vx {

// What the user may do with an item.
struct FileUserInfoFlags : OptionSet<FileUserInfoFlags, std::uint64_t> {
  using OptionSet::OptionSet;

  static const FileUserInfoFlags canPin;
  static const FileUserInfoFlags canUnpin;
  static const FileUserInfoFlags canDirectLink;

  static constexpr auto flagNames();
};

// The bits are numbered independently of FileFlags: 0x4 is canDirectLink here but PinRoot there,
// so raw values of the two types cannot be exchanged.
inline constexpr FileUserInfoFlags FileUserInfoFlags::canPin{0x1U};
inline constexpr FileUserInfoFlags FileUserInfoFlags::canUnpin{0x2U};
inline constexpr FileUserInfoFlags FileUserInfoFlags::canDirectLink{0x4U};

constexpr auto FileUserInfoFlags::flagNames() {
  return std::array{
      std::pair{FileUserInfoFlags::canPin, std::string_view("canPin")},
      std::pair{FileUserInfoFlags::canUnpin, std::string_view("canUnpin")},
      std::pair{FileUserInfoFlags::canDirectLink, std::string_view("canDirectLink")},
  };
}

}  // namespace vx
