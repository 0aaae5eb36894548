#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Server/Http/MemoryCookieStorage.h"
#include "Common/Server/Http/ProxySettings.h"

namespace vx {

// What every request of one HTTP session shares.
struct SessionConfiguration {
  // Header lines added to every request ("User-Agent" among them).
  std::vector<std::pair<std::string, std::string>> additionalHeaders;
  // Sends its cookies with every request and keeps the cookies of every reply.
  std::shared_ptr<MemoryCookieStorage> cookieStorage;
  // The longest a request may go without progress before it fails as timed out.
  double requestTimeoutSeconds = 60;
  // While no connection can be made at all (the name does not resolve, the
  // network is unreachable), a request is sent again every
  // `connectivityRetryInterval` until the request time-out has passed since
  // its first attempt, instead of failing at once.
  bool waitsForConnectivity = false;
  std::chrono::milliseconds connectivityRetryInterval{1000};
  std::optional<ProxySettings> proxy;
  // Without `proxy`: true takes the system's proxy settings (https_proxy,
  // no_proxy and their kin), false goes direct.
  bool usesEnvironmentProxy = false;
  // The most a reply body kept in memory may hold once decoded; a longer one
  // fails the request with dataLengthExceedsMaximum. Replies are XML or JSON
  // documents, the largest a listing of one folder; a compressed reply of a
  // few hundred kilobytes could otherwise decode to gigabytes. Downloads to a
  // file are not bounded by it.
  std::size_t maxReplyBodyBytes = std::size_t{128} * 1024 * 1024;
};

}  // namespace vx
