#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>

#include "Common/Server/Http/IdleConnectionWatch.h"

namespace vx {

// The connection cache of one HTTP session on one transfer thread: its
// requests there reuse their keep-alive connections, and the connections close
// with the session. Once the server has closed every connection of an unused
// cache, the cache is closed with them; the session's next request starts a
// new one.
class CurlShare : public std::enable_shared_from_this<CurlShare> {
 public:
  // `watch` is that of the transfer thread this session's requests here run on.
  explicit CurlShare(IdleConnectionWatch& watch);
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  // Lends the cache to `easy` for one transfer; detach() before the handle is
  // reset or cleaned up. Detaching the last one watches the connections.
  void attach(CURL* easy);
  void detach(CURL* easy);
  // From the watch: the server has closed `socket`. True when that was the
  // last open connection of the unused cache, which is now closed.
  bool peerClosed(int socket, IdleConnectionWatch::Token token);

 private:
  struct Socket {
    // Non-zero while the watch has it.
    IdleConnectionWatch::Token watched = 0;
    bool closedByPeer = false;
  };

  static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int closeSocket(void* self, curl_socket_t socket);
  static void lock(CURL*, curl_lock_data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data, void* self);

  CURLSH* makeHandle();
  // Under stateMutex_: the handle to close, when no transfer uses it and the
  // server has closed all of its connections.
  CURLSH* takeIfAllClosedByPeer();

  IdleConnectionWatch& watch_;
  std::mutex stateMutex_;
  // Made at the first transfer, again after being closed.
  CURLSH* share_ = nullptr;
  int users_ = 0;
  // Every socket of this cache's connections, open or connecting.
  std::map<curl_socket_t, Socket> sockets_;
  // libcurl's own locking of the cache, for every handle this object makes.
  std::recursive_mutex curlMutex_;
};

}  // namespace vx
