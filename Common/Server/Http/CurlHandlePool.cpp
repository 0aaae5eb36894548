#include "Common/Server/Http/CurlHandlePool.h"

#include <cstddef>

namespace vx {
namespace {

// As many as a burst keeps in flight; beyond that a burst pays new handles,
// and an idle process does not hold their buffers.
constexpr std::size_t kMostKept = 8;

}  // namespace

CurlHandlePool& CurlHandlePool::shared() {
  // Never freed: transfers may still end while the process ends.
  static CurlHandlePool* pool = new CurlHandlePool();
  return *pool;
}

CURL* CurlHandlePool::take(void (*prepare)(CURL*)) {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      CURL* handle = idle_.back();
      idle_.pop_back();
      return handle;
    }
  }
  CURL* handle = curl_easy_init();
  if (handle != nullptr) prepare(handle);
  return handle;
}

void CurlHandlePool::give(CURL* handle) {
  if (handle == nullptr) return;
  // Its session may end as soon as this returns: the share must not count the
  // handle as its user any more.
  curl_easy_setopt(handle, CURLOPT_SHARE, nullptr);
  // What the request owned goes with it; nothing may write into it from here.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMostKept) {
      idle_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(handle);
}

}  // namespace vx
