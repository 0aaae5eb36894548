#pragma once

#include <string>

#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/VaultrixTargets.h"

namespace vx {

// One endpoint case sent to the server of a domain: the case's path is
// appended to the base URL as one more path component ("/core/x" and "core/x"
// reach the same endpoint); only statuses 200 to 299 count as success.
struct DynamicTarget {
  std::string baseURL;
  VaultrixTargets subTarget;

  std::string url() const;
  HttpMethod method() const { return subTarget.method(); }
  HttpRequest toRequest() const;

  static std::string appendingPathComponent(const std::string& baseURL, const std::string& path);
};

}  // namespace vx
