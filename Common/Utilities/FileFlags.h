/*
 * Packs the flags of a file record into a 32-bit value, 27 bits of it in use, and pairs each flag
 * with its name. The struct derives from OptionSet; its constants are declared inside it and
 * defined after it, and flagNames() then lists the same constants. A new flag needs a declaration,
 * a definition with a free bit and an entry in that list.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "Common/Utilities/OptionStringConvertible.h"

namespace vx {

// The state and the access rights of one file record.
struct FileFlags : OptionSet<FileFlags, std::uint32_t> {
  using OptionSet::OptionSet;

  // These are const here and constexpr only at their definitions: a static member of the struct's
  // own type cannot be constexpr inside the struct, where that type is still incomplete.
  static const FileFlags Directory;
  static const FileFlags Materialized;
  static const FileFlags PinRoot;
  static const FileFlags Pinned;
  static const FileFlags StartPin;
  static const FileFlags StartDownload;
  static const FileFlags PinnedRec;
  static const FileFlags ReadDenied;
  static const FileFlags WriteDenied;
  static const FileFlags CanSetAcl;
  static const FileFlags IsShareable;
  static const FileFlags EncryptedFolder;
  static const FileFlags DeleteDenied;
  static const FileFlags RenameDenied;
  static const FileFlags IsDownloadUnstable;
  static const FileFlags CanChangeETag;
  static const FileFlags CheckCSLock;
  static const FileFlags IsDLPProtected;
  static const FileFlags RecreateParents;
  static const FileFlags NonSyncableItem;
  static const FileFlags Pending;
  static const FileFlags UnlockPending;
  static const FileFlags Locked;
  static const FileFlags TopPinRoot;
  static const FileFlags DisallowSync;
  static const FileFlags Dematerializing;
  static const FileFlags DirectLinkAllowed;

  // The return type is deduced from the body, so code that calls this must come after the
  // definition below.
  static constexpr auto flagNames();
};

// Each flag has one bit of its own, so flags combine without clashing: Directory with Pinned is
// 0x1 | 0x8 = 0x9. As inline constants they have one definition shared by all source files that
// include this header.
inline constexpr FileFlags FileFlags::Directory{0x1U};
inline constexpr FileFlags FileFlags::Materialized{0x2U};
inline constexpr FileFlags FileFlags::PinRoot{0x4U};
inline constexpr FileFlags FileFlags::Pinned{0x8U};
inline constexpr FileFlags FileFlags::StartPin{0x10U};
inline constexpr FileFlags FileFlags::StartDownload{0x20U};
inline constexpr FileFlags FileFlags::PinnedRec{0x40U};
// The names of the rights run in two senses, some as denials and some, such as CanSetAcl, as
// grants. A raw value of 0 therefore carries no denial, but no grant either.
inline constexpr FileFlags FileFlags::ReadDenied{0x80U};
inline constexpr FileFlags FileFlags::WriteDenied{0x100U};
inline constexpr FileFlags FileFlags::CanSetAcl{0x200U};
inline constexpr FileFlags FileFlags::IsShareable{0x400U};
inline constexpr FileFlags FileFlags::EncryptedFolder{0x800U};
inline constexpr FileFlags FileFlags::DeleteDenied{0x1000U};
inline constexpr FileFlags FileFlags::RenameDenied{0x2000U};
// The values jump from bit 13 to bit 20 here; of the bits between, only bit 18 is taken, by
// DirectLinkAllowed.
inline constexpr FileFlags FileFlags::IsDownloadUnstable{0x100000U};
inline constexpr FileFlags FileFlags::CanChangeETag{0x200000U};
inline constexpr FileFlags FileFlags::CheckCSLock{0x400000U};
inline constexpr FileFlags FileFlags::IsDLPProtected{0x800000U};
inline constexpr FileFlags FileFlags::RecreateParents{0x1000000U};
inline constexpr FileFlags FileFlags::NonSyncableItem{0x2000000U};
inline constexpr FileFlags FileFlags::Pending{0x4000000U};
inline constexpr FileFlags FileFlags::UnlockPending{0x8000000U};
inline constexpr FileFlags FileFlags::Locked{0x10000000U};
inline constexpr FileFlags FileFlags::TopPinRoot{0x20000000U};
inline constexpr FileFlags FileFlags::DisallowSync{0x40000000U};
// This is bit 31, the top of the raw value, which must stay unsigned: 0x80000000 does not fit a
// signed 32-bit integer.
inline constexpr FileFlags FileFlags::Dematerializing{0x80000000U};
inline constexpr FileFlags FileFlags::DirectLinkAllowed{0x40000U};

// DirectLinkAllowed stands last although its bit is lower than those before it.
constexpr auto FileFlags::flagNames() {
  // The array takes its length from its entries, so a new pair needs no count changed. The
  // compiler does not notice a flag left out here; that flag would merely be absent from the
  // names.
  return std::array{
      std::pair{FileFlags::Directory, std::string_view("Directory")},
      std::pair{FileFlags::Materialized, std::string_view("Materialized")},
      std::pair{FileFlags::PinRoot, std::string_view("PinRoot")},
      std::pair{FileFlags::Pinned, std::string_view("Pinned")},
      std::pair{FileFlags::StartPin, std::string_view("StartPin")},
      std::pair{FileFlags::StartDownload, std::string_view("StartDownload")},
      std::pair{FileFlags::PinnedRec, std::string_view("PinnedRec")},
      std::pair{FileFlags::ReadDenied, std::string_view("ReadDenied")},
      std::pair{FileFlags::WriteDenied, std::string_view("WriteDenied")},
      std::pair{FileFlags::CanSetAcl, std::string_view("CanSetAcl")},
      std::pair{FileFlags::IsShareable, std::string_view("IsShareable")},
      std::pair{FileFlags::EncryptedFolder, std::string_view("EncryptedFolder")},
      std::pair{FileFlags::DeleteDenied, std::string_view("DeleteDenied")},
      std::pair{FileFlags::RenameDenied, std::string_view("RenameDenied")},
      std::pair{FileFlags::IsDownloadUnstable, std::string_view("IsDownloadUnstable")},
      std::pair{FileFlags::CanChangeETag, std::string_view("CanChangeETag")},
      std::pair{FileFlags::CheckCSLock, std::string_view("CheckCSLock")},
      std::pair{FileFlags::IsDLPProtected, std::string_view("IsDLPProtected")},
      std::pair{FileFlags::RecreateParents, std::string_view("RecreateParents")},
      std::pair{FileFlags::NonSyncableItem, std::string_view("NonSyncableItem")},
      std::pair{FileFlags::Pending, std::string_view("Pending")},
      std::pair{FileFlags::UnlockPending, std::string_view("UnlockPending")},
      std::pair{FileFlags::Locked, std::string_view("Locked")},
      std::pair{FileFlags::TopPinRoot, std::string_view("TopPinRoot")},
      std::pair{FileFlags::DisallowSync, std::string_view("DisallowSync")},
      std::pair{FileFlags::Dematerializing, std::string_view("Dematerializing")},
      std::pair{FileFlags::DirectLinkAllowed, std::string_view("DirectLinkAllowed")},
  };
}

}  // namespace vx
