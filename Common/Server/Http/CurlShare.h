#pragma once

#include <curl/curl.h>

#include <mutex>

namespace vx {

// The connection cache of one HTTP session on one transfer thread: its
// requests there reuse their keep-alive connections, and the connections close
// with the session.
class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* handle() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data, void* self);

  CURLSH* share_ = nullptr;
  std::recursive_mutex mutex_;
};

}  // namespace vx
