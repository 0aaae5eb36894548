#pragma once

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace vx {

// Easy handles kept between requests. A new handle allocates its state and its
// receive buffer, and frees them when it ends: on every request, on two
// threads, at a cost that shows beside a request on a kept-alive connection.
// A handle keeps its options from one request to the next, so that the
// options every request sets alike are set once, when the handle is made; a
// request sets all the others itself. A handle given back leaves its
// session's connection cache and points into no request any more.
class CurlHandlePool {
 public:
  static CurlHandlePool& shared();

  // A handle that `prepare` has made ready when it was made; null only when
  // libcurl could not make one.
  CURL* take(void (*prepare)(CURL*));
  // Takes back a handle that is in no multi handle and whose request has
  // ended; the request's header list and body parts may then go.
  void give(CURL* handle);

 private:
  CurlHandlePool() = default;

  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

}  // namespace vx
