#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// The share settings that an update changes; absent fields stay as they are.
struct ShareToSetParams {
  std::optional<std::string> shareName;
  std::optional<std::string> shareLocation;
  std::optional<std::string> validityPeriod;
  std::optional<std::int64_t> shareSizeLimit;
  std::optional<std::int64_t> maxDownloads;
  std::optional<bool> hideNotifications;
  std::optional<std::string> sharePassword;
  std::optional<bool> allowPublicAccess;
  std::optional<bool> allowPublicUpload;
  std::optional<bool> allowPublicViewOnly;
  std::optional<bool> allowPublicUploadOnly;
  std::optional<std::string> newShareOwner;
  std::optional<std::string> defaultFile;
  std::optional<bool> drmWebViewer;
  std::optional<bool> screenCaptureProtect;
  std::optional<bool> secureView;
  std::optional<std::int64_t> maxAccessTimes;
  std::optional<std::int64_t> validityPeriodTs;
  std::optional<std::int64_t> expiryTimestamp;
};

}  // namespace vx
