#pragma once

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace vx {

// Easy handles kept between requests. A new handle allocates its state and its
// receive buffer, and frees them when it ends: on every request, on two
// threads, at a cost that shows beside a request on a kept-alive connection.
// A handle given back is reset to the defaults of a new one and leaves its
// session's connection cache; only the buffers are kept.
class CurlHandlePool {
 public:
  static CurlHandlePool& shared();

  // A handle with the defaults of a new one; null only when libcurl could not
  // make one.
  CURL* take();
  // Takes back a handle that is in no multi handle.
  void give(CURL* handle);

 private:
  CurlHandlePool() = default;

  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

}  // namespace vx
