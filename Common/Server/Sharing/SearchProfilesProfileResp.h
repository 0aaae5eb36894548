#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// One profile found by a profile search.
struct SearchProfilesProfileResp {
  std::string userId;
  std::string username;
  std::string emailId;
  std::string displayName;
  std::int64_t sizeLimit = 0;
  std::string hasProfileImage;
  std::optional<std::int64_t> status;
  std::optional<bool> isExternal;
  std::optional<std::string> phone;
  std::optional<std::int64_t> inviteAllowed;
  std::optional<std::string> inviteNotAllowedError;
  std::optional<std::string> emailTemplate;
  bool operator==(const SearchProfilesProfileResp&) const = default;
};

}  // namespace vx
