#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// The server's settings for inviting users that come with a profile search.
struct SearchProfilesMetaResp {
  std::int64_t showEmailPreview = 0;
  std::int64_t sendEmail = 0;
  std::optional<std::int64_t> inviteAllowed;
  std::optional<std::string> inviteNotAllowedError;
  std::optional<std::string> newUserEmailTemplate;
  std::optional<std::int64_t> phoneNumberRequired;
  std::optional<std::int64_t> displayNameRequired;
  bool operator==(const SearchProfilesMetaResp&) const = default;
};

}  // namespace vx
