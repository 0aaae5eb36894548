#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vx {

class CurlShare;

// The kept-alive connections of one transfer thread, watched for the server
// closing them. libcurl notices a closed connection only when it next looks
// for one to reuse, so until the session's next request such a connection
// would keep its socket half closed and its TLS state (tens of kilobytes).
// Only the server's shutting of its side counts, not data arriving: a TLS
// session ticket may come while the connection waits.
class IdleConnectionWatch {
 public:
  // Names one watching of a socket: a socket number closed and opened again
  // is watched under a new token, so a late event of the old one is ignored.
  using Token = std::uint64_t;

  IdleConnectionWatch();
  ~IdleConnectionWatch();
  IdleConnectionWatch(const IdleConnectionWatch&) = delete;
  IdleConnectionWatch& operator=(const IdleConnectionWatch&) = delete;

  // Readable while some watched socket's peer has closed it; the transfer
  // thread polls it beside its transfers.
  int fd() const { return epoll_; }

  // Watches `socket` until its peer closes it (then `share` hears of it once)
  // or until forget().
  Token watch(int socket, std::weak_ptr<CurlShare> share);
  // Called before the socket is closed.
  void forget(int socket, Token token);
  // Tells each share which of its sockets the peer has closed; run where the
  // shares' transfers run, when fd() is readable. True when a share closed
  // its cache for it.
  bool collect();

 private:
  struct Watched {
    int socket;
    std::weak_ptr<CurlShare> share;
  };

  int epoll_ = -1;
  std::mutex mutex_;
  Token nextToken_ = 1;
  std::unordered_map<Token, Watched> watched_;
};

}  // namespace vx
