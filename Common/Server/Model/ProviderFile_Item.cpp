#include <cmath>
#include <limits>
#include <stdexcept>

#include "BundleInfoValues.h"
#include "Common/Server/Model/ProviderFile.h"
#include "Common/Utilities/FileUserInfoFlags.h"
#include "Common/Utilities/Log.h"
#include "Platform/Base64.h"
#include "item_identity.pb.h"

namespace vx {
namespace {

std::string identifierOf(std::int64_t value, const char* failureText) {
  if (value == -5) return ProviderFile::revisionFileIdentifier;
  if (value == 0) return ProviderFile::rootContainerItemIdentifier;
  FileIdentifier identifier;
  identifier.set_id(value);
  std::string bytes;
  if (!identifier.SerializeToString(&bytes)) {
    // Encoding one integer field cannot fail; if it does, nothing sane remains.
    throw std::logic_error(failureText + std::to_string(value) + ": serialization failed");
  }
  return platform::Base64::encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Whole seconds for the version: a time that is not finite or that leaves the
// 64-bit range is held at the nearest value that fits.
std::int64_t wholeSeconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  constexpr double high = 9223372036854775807.0;
  if (seconds >= high) return std::numeric_limits<std::int64_t>::max();
  if (seconds <= -high) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(seconds);
}

// The clock's point for a server time: a time that is not a number counts as
// 0, as in the version, and a time beyond the clock's 64-bit tick range is
// held at the clock's first or last point instead of wrapping round.
std::chrono::system_clock::time_point clockPointOf(double seconds) {
  using Clock = std::chrono::system_clock;
  static_assert(sizeof(Clock::rep) == 8);
  if (std::isnan(seconds)) return Clock::time_point();
  const double ticks =
      std::chrono::duration<double, Clock::period>(std::chrono::duration<double>(seconds)).count();
  constexpr double firstTickCountThatDoesNotFit = 9223372036854775808.0;  // 2^63
  if (ticks >= firstTickCountThatDoesNotFit) return Clock::time_point::max();
  if (ticks <= -firstTickCountThatDoesNotFit) return Clock::time_point::min();
  return Clock::time_point(Clock::duration(static_cast<Clock::rep>(ticks)));
}

const std::vector<std::string>& decorationIdentifiers() {
  static const std::vector<std::string> identifiers = {
      std::string(VX_BUNDLE_ID_PREFIX) + ".lockedbyuser",
      std::string(VX_BUNDLE_ID_PREFIX) + ".pinned",
      std::string(VX_BUNDLE_ID_PREFIX) + ".checkmark",
  };
  return identifiers;
}

}  // namespace

std::string ProviderFile::filename() const {
  if (id == 0) return rootContainerItemIdentifier;
  return displayName.empty() ? name : displayName;
}

std::string ProviderFile::itemIdentifier() const {
  return identifierOf(id, "Error creating identifier of id ");
}

std::string ProviderFile::parentItemIdentifier() const {
  return identifierOf(parent, "Error creating parent identifier of id ");
}

std::string ProviderFile::contentType() const {
  return flags.contains(FileFlags::Directory) ? folderContentType : itemContentType;
}

std::uint32_t ProviderFile::fileSystemFlags() const {
  const std::uint32_t base = userExecutable | userReadable | userWritable;
  return flags.contains(FileFlags::Directory) ? base : base | pathExtensionHidden;
}

std::uint32_t ProviderFile::capabilities() const {
  if (id == 0 || id == -5) return allowsReading;
  std::uint32_t granted = flags.contains(FileFlags::EncryptedFolder)
                              ? allowsReading | allowsEvicting
                              : allowsReading | allowsWriting | allowsReparenting | allowsRenaming |
                                    allowsDeleting | allowsEvicting;
  if (flags.contains(FileFlags::ReadDenied) || flags.contains(FileFlags::IsDLPProtected)) {
    granted &= ~allowsReading;
    logVerbose("Cannot read " + name + " flags " + std::to_string(flags.rawValue));
  }
  if (flags.contains(FileFlags::WriteDenied)) granted &= ~(allowsWriting | allowsTrashing);
  if (flags.contains(FileFlags::RenameDenied)) {
    granted &= ~(allowsRenaming | allowsTrashing | allowsReparenting);
  }
  if (flags.contains(FileFlags::DeleteDenied)) granted &= ~(allowsDeleting | allowsReparenting);
  if (flags.contains(FileFlags::Pinned)) granted &= ~allowsEvicting;
  return granted;
}

std::chrono::system_clock::time_point ProviderFile::contentModificationDate() const {
  double seconds = lastmodified;
  if (lastmodifiedLocal && *lastmodifiedLocal > lastmodified) seconds = *lastmodifiedLocal;
  return clockPointOf(seconds);
}

ProviderFile::ItemVersion ProviderFile::itemVersion() const {
  const auto seconds = wholeSeconds(lastmodified);
  ::ItemVersion content;
  content.set_size(size);
  content.set_lastmodified(seconds);
  ::ItemVersion metadata = content;
  metadata.set_parentid(parent);
  metadata.set_name(name);
  ItemVersion result;
  std::string contentBytes;
  std::string metadataBytes;
  if (!content.SerializeToString(&contentBytes) || !metadata.SerializeToString(&metadataBytes)) {
    logError("Error creating itemVersion: serialization failed");
    return result;
  }
  result.contentVersion = std::move(contentBytes);
  result.metadataVersion = std::move(metadataBytes);
  return result;
}

std::map<std::string, std::uint64_t> ProviderFile::userInfo() const {
  FileUserInfoFlags info;
  const bool pinBlocked = flags.contains(FileFlags::Pinned) ||
                          flags.contains(FileFlags::TopPinRoot) ||
                          flags.contains(FileFlags::DisallowSync);
  if (flags.contains(FileFlags::Directory) && !pinBlocked) {
    info.insert(FileUserInfoFlags::canPin);
  } else if (flags.contains(FileFlags::TopPinRoot)) {
    info.insert(FileUserInfoFlags::canUnpin);
  }
  if (flags.contains(FileFlags::DirectLinkAllowed)) info.insert(FileUserInfoFlags::canDirectLink);
  return {{"f", info.rawValue}};
}

std::vector<std::string> ProviderFile::decorations() const {
  const auto& identifiers = decorationIdentifiers();
  std::vector<std::string> shown;
  if (flags.contains(FileFlags::Locked)) shown.push_back(identifiers[0]);
  if (flags.contains(FileFlags::TopPinRoot)) shown.push_back(identifiers[1]);
  const bool pinnedHere =
      flags.contains(FileFlags::Materialized) && flags.contains(FileFlags::Pinned);
  const bool wholeFolderPinned =
      !flags.contains(FileFlags::Directory) || flags.contains(FileFlags::PinnedRec);
  if (pinnedHere && wholeFolderPinned) shown.push_back(identifiers[2]);
  return shown;
}

}  // namespace vx
