#include "Common/Server/Http/IdleConnectionWatch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <system_error>
#include <vector>

#include "Common/Server/Http/CurlShare.h"

namespace vx {

IdleConnectionWatch::IdleConnectionWatch() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {
  if (epoll_ < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
}

IdleConnectionWatch::~IdleConnectionWatch() {
  close(epoll_);
}

IdleConnectionWatch::Token IdleConnectionWatch::watch(int socket, std::weak_ptr<CurlShare> share) {
  std::lock_guard lock(mutex_);
  Token token = nextToken_++;
  // Level-triggered on the peer's shutting only: error and hang-up are always
  // reported, incoming data is not.
  epoll_event event{};
  event.events = EPOLLRDHUP;
  event.data.u64 = token;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) return 0;
  watched_.emplace(token, Watched{socket, std::move(share)});
  return token;
}

void IdleConnectionWatch::forget(int socket, Token token) {
  std::lock_guard lock(mutex_);
  if (watched_.erase(token) == 0) return;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
}

bool IdleConnectionWatch::collect() {
  struct Closed {
    int socket;
    Token token;
    std::weak_ptr<CurlShare> share;
  };
  std::vector<Closed> closed;
  {
    std::lock_guard lock(mutex_);
    std::array<epoll_event, 16> events;
    int count = 0;
    do {
      count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 0);
      for (int i = 0; i < count; ++i) {
        auto it = watched_.find(events[i].data.u64);
        // Forgotten since the kernel reported it: the socket is another's now.
        if (it == watched_.end()) continue;
        // Reported once: a level-triggered watch would report it again and again.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.socket, nullptr);
        closed.push_back({it->second.socket, it->first, std::move(it->second.share)});
        watched_.erase(it);
      }
    } while (count == static_cast<int>(events.size()));
  }
  // Outside the lock: a share that closes its connections forgets them here.
  bool closedCache = false;
  for (auto& [socket, token, share] : closed) {
    if (auto owner = share.lock()) closedCache = owner->peerClosed(socket, token) || closedCache;
  }
  return closedCache;
}

}  // namespace vx
