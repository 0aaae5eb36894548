/*
 * Gives the easy handles of a session one cache of connections, DNS entries and TLS sessions, and
 * drops that cache once the peer has closed all its connections. attach() and detach() count the
 * users; when none is left, the open sockets go to the watch, which reports back through
 * peerClosed(). stateMutex_ guards the count, the sockets and the share handle, while curlMutex_
 * is locked by libcurl through the callbacks. Cleaning up a share closes connections and so enters
 * closeSocket(), which is why it is done without stateMutex_.
 */
#include "Common/Server/Http/CurlShare.h"

#include <sys/socket.h>
#include <unistd.h>

#include "Common/Server/Http/CurlMultiLoop.h"

namespace vx {

CurlShare::CurlShare(IdleConnectionWatch& watch) : watch_(watch) {
  CurlMultiLoop::ensureGlobalInit();
}

CurlShare::~CurlShare() {
  if (share_ != nullptr) curl_share_cleanup(share_);
}

CURLSH* CurlShare::makeHandle() {
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
  curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return share;
}

void CurlShare::attach(CURL* easy) {
  CURLSH* share = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    if (share_ == nullptr) share_ = makeHandle();
    share = share_;
    ++users_;
  }
  // Outside stateMutex_: libcurl takes curlMutex_ here, and it holds that one
  // while it closes a connection, which takes stateMutex_.
  curl_easy_setopt(easy, CURLOPT_SHARE, share);
  // Set at each attach, because a handle used before may still carry the pointer of another share.
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlShare::openSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlShare::closeSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

void CurlShare::detach(CURL* easy) {
  // The cache counts the handle as its user until this.
  curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
  CURLSH* closed = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    // Only the last user goes on, since a socket may still be in use by another transfer.
    if (--users_ > 0) return;
    closed = takeIfAllClosedByPeer();
    if (closed == nullptr) {
      // No transfer of this cache runs now: every socket is a connection
      // waiting for the next request.
      for (auto& [socket, state] : sockets_) {
        // A socket that is still watched from an earlier idle time keeps its token and is not
        // registered twice.
        if (state.watched == 0 && !state.closedByPeer) {
          state.watched = watch_.watch(socket, weak_from_this());
        }
      }
    }
  }
  if (closed != nullptr) curl_share_cleanup(closed);
}

bool CurlShare::peerClosed(int socket, IdleConnectionWatch::Token token) {
  CURLSH* closed = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    auto it = sockets_.find(socket);
    // Descriptor numbers are reused: if socket 12 was watched with token 5, then closed and opened
    // anew, its entry no longer holds 5 and the late report is dropped.
    if (it == sockets_.end() || it->second.watched != token) return false;
    it->second.watched = 0;
    it->second.closedByPeer = true;
    // While transfers run the socket is only marked, and the last detach() makes this check.
    if (users_ == 0) closed = takeIfAllClosedByPeer();
  }
  if (closed == nullptr) return false;
  curl_share_cleanup(closed);
  return true;
}

// Call with stateMutex_ held; the caller owns the returned handle and cleans it up after
// unlocking. One live socket among four is enough to keep the whole cache. After a take, the next
// attach() makes a new share.
CURLSH* CurlShare::takeIfAllClosedByPeer() {
  if (share_ == nullptr || sockets_.empty()) return nullptr;
  for (const auto& [socket, state] : sockets_) {
    if (!state.closedByPeer) return nullptr;
  }
  // Its DNS and TLS session entries go too: a new connection is needed anyway.
  CURLSH* share = share_;
  share_ = nullptr;
  return share;
}

curl_socket_t CurlShare::openSocket(void* self, curlsocktype, curl_sockaddr* address) {
  curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
  if (socket == CURL_SOCKET_BAD) return socket;
  auto* share = static_cast<CurlShare*>(self);
  std::lock_guard lock(share->stateMutex_);
  share->sockets_[socket] = Socket{};
  return socket;
}

// The entry is erased before the close: once closed, the number may go at once to a socket opened
// on another thread, whose new entry a later erase would remove.
int CurlShare::closeSocket(void* self, curl_socket_t socket) {
  auto* share = static_cast<CurlShare*>(self);
  IdleConnectionWatch::Token watched = 0;
  {
    std::lock_guard lock(share->stateMutex_);
    if (auto it = share->sockets_.find(socket); it != share->sockets_.end()) {
      watched = it->second.watched;
      share->sockets_.erase(it);
    }
  }
  if (watched != 0) share->watch_.forget(socket, watched);
  return ::close(socket);
}

void CurlShare::lock(CURL*, curl_lock_data, curl_lock_access, void* self) {
  static_cast<CurlShare*>(self)->curlMutex_.lock();
}

void CurlShare::unlock(CURL*, curl_lock_data, void* self) {
  static_cast<CurlShare*>(self)->curlMutex_.unlock();
}

}  // namespace vx
