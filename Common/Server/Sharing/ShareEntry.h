#pragma once

#include <cstdint>
#include <string>

#include "Common/Server/XmlLookup.h"

namespace vx {

// One share record of a share reply: the 47 children of its share element.
struct ShareEntry {
  std::string defaultPolicyShareMode;
  std::string defaultDisallowShareChange;
  std::string shareId;
  std::string shareName;
  std::string shareLocation;
  std::string readableLocation;
  std::string shareURL;
  std::string sharedObjName;
  std::string ext;
  std::string validityPeriod;
  std::int64_t validityPeriodTS = 0;
  bool expired = false;
  std::int64_t shareSizeLimit = 0;
  std::int64_t maxDownloads = 0;
  std::int64_t downloadCount = 0;
  bool allowPublicAccess = false;
  bool allowPublicUpload = false;
  bool allowPublicViewOnly = false;
  bool allowPublicUploadOnly = false;
  bool isDir = false;
  bool isValid = false;
  std::string createdDate;
  std::int64_t createdDateTS = 0;
  bool allowSync = false;
  bool allowShare = false;
  std::string shareOwner;
  bool hideNotifications = false;
  bool isPublicSecure = false;
  std::string defaultFile;
  bool isReshare = false;
  bool hideSendShareViaEmail = false;
  bool disallowPrivateSharesToGroups = false;
  bool showAdvancedShareDialog = false;
  bool waitForApproval = false;
  std::string viewMode;
  std::int64_t viewSize = 0;
  std::int64_t thumbSize = 0;
  bool allowEdit = false;
  bool allowDelete = false;
  std::int64_t lastAccessDts = 0;
  std::string lastAccess;
  std::int64_t recentActivityCount = 0;
  bool drmWebViewer = false;
  bool secureView = false;
  std::int64_t maxAccessTimes = 0;
  std::int64_t successfulAccessTimes = 0;
  std::string expiryTimestamp;

  // Reads the children in field order; the first that is missing, repeated or
  // cannot be converted fails the whole record.
  static ShareEntry fromXml(const XmlLookup& share);
  // The element that each field is read from, in field order.
  static const char* const elementNames[47];
  std::string description() const;
  bool operator==(const ShareEntry&) const = default;
};

}  // namespace vx
