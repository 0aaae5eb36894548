#pragma once

#include <optional>
#include <string>

namespace vx {

// The public-access settings of one share.
struct SetAllowPublicAccess {
  std::string shareId;
  bool allowPublicAccess = false;
  std::optional<bool> allowPublicUpload;
  std::optional<bool> allowPublicViewOnly;
  std::optional<bool> allowPublicUploadOnly;
  std::optional<std::string> sharePassword;
};

}  // namespace vx
