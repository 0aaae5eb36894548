#include "Common/Server/Http/CurlShare.h"

#include "Common/Server/Http/CurlMultiLoop.h"

namespace vx {

CurlShare::CurlShare() {
  CurlMultiLoop::ensureGlobalInit();
  share_ = curl_share_init();
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() {
  curl_share_cleanup(share_);
}

void CurlShare::lock(CURL*, curl_lock_data, curl_lock_access, void* self) {
  static_cast<CurlShare*>(self)->mutex_.lock();
}

void CurlShare::unlock(CURL*, curl_lock_data, void* self) {
  static_cast<CurlShare*>(self)->mutex_.unlock();
}

}  // namespace vx
