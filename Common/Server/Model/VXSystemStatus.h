#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "Common/Server/ReplyText.h"

namespace vx {

// The server's description of itself and of the signed-in user's environment,
// as "/core/getsystemstatus" reports it. Missing or unreadable values take
// their defaults; they are never errors.
struct VXSystemStatus {
  std::string appVersion;
  std::string sdkVersion;
  std::string baseVersion;
  std::string apiLevel;
  std::string peerId;
  std::string displayName;
  std::string os;
  std::string oem;
  std::string licensedTill;
  bool teamFolderEnabled = false;
  std::string teamFolderName;
  std::string teamFolderAccount;
  bool showSharedFiles = false;
  std::string email;
  std::int64_t rmcLevel = 0;
  bool mediaSync = false;
  std::string mediaSyncStorePath;
  std::int64_t syncApiLevel = 0;
  bool allowNetworkFolderSync = false;
  bool disableMyFiles = false;
  std::string networkFolderName;
  std::string currentProfile;
  bool realTimeEnabled = false;
  std::string calendarType;
  std::string timeFormat;
  std::string dateFormat;
  std::string disallowedFileExtensionsString;
  std::int64_t shareMode = 1;
  std::int64_t shareCount = 0;
  bool createAccountOnShareInvite = false;
  bool drmWebViewer = false;
  std::int64_t drmViewerMaxFileSizeMb = 0;
  std::string canSearchOtherUsers = "1";
  std::int64_t newInvitations = 0;
  bool mandatoryPasswordProtectedShare = false;

  static VXSystemStatus fromRecord(const replytext::Record& status);
  // The first xml/status element of a reply; none when the reply has no such
  // element (also when it was not XML).
  static std::optional<VXSystemStatus> fromReply(const pugi::xml_document& reply);

  bool operator==(const VXSystemStatus&) const = default;
};

}  // namespace vx
