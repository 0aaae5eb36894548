#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "Common/Server/Http/CurlMultiLoop.h"
#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/Http/HttpResult.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/Http/SessionConfiguration.h"

namespace vx {

class CurlShare;

// Where one session's requests run: on each transfer thread the session keeps
// a connection cache of its own, as libcurl shares none between threads. A
// request goes to the first thread while fewer than kSpreadAt of the session's
// requests are in flight there; beyond that to whichever thread has the fewest
// of them. A session asking one thing at a time keeps one thread and one set
// of connections; a burst spreads its TLS and socket work over the threads.
class SessionLanes : public std::enable_shared_from_this<SessionLanes> {
 public:
  static constexpr int kSpreadAt = 4;

  // Hands the request to a transfer thread; the completion runs there, once.
  // When the transfer loop cannot be made (no thread or no descriptor left for
  // it), the request fails instead, with its completion on the worker pool.
  std::shared_ptr<RequestHandle> start(HttpRequest request,
                                       const SessionConfiguration& configuration,
                                       HttpCompletion completion);

 private:
  struct Lane {
    std::once_flag made;
    std::shared_ptr<CurlShare> share;
    std::atomic<int> inFlight{0};
  };

  std::size_t pick() const;

  std::array<Lane, CurlMultiLoop::kLanes> lanes_;
};

}  // namespace vx
