#pragma once

#include <optional>
#include <string>

namespace vx {

// The key of a domain name of the form prefix "#" key: the second of the
// name's non-empty parts split at "#" (so "app##3" gives "3"); none when the
// name has no second part. The domain's socket and database files in the
// container are named after it.
std::optional<std::string> domainNameKey(const std::string& name);

}  // namespace vx
