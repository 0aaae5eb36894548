#pragma once

#include <optional>
#include <string>

#include "Common/Server/Http/RequestParameters.h"

namespace vx {

// The public-access settings of one share.
struct SetAllowPublicAccess {
  std::string shareId;
  bool allowPublicAccess = false;
  std::optional<bool> allowPublicUpload;
  std::optional<bool> allowPublicViewOnly;
  std::optional<bool> allowPublicUploadOnly;
  std::optional<std::string> sharePassword;

  // The form of the request: flags as 1 or 0, each option only when set, the
  // password only when set (an empty one too).
  RequestParameters encodeParameters() const;
  // The share id and the four flags; never the password.
  std::string description() const;
  bool operator==(const SetAllowPublicAccess&) const = default;
};

}  // namespace vx
