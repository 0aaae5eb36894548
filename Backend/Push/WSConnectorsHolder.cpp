/*
 * Hands out one channel client per domain and builds it outside the lock, because construction
 * suspends. The first caller inserts an entry without a client and builds; callers that arrive
 * meanwhile wait and then look again, so they find the stored client or, after a failure, one of
 * them becomes the next builder.
 */
#include "Backend/Push/WSConnectorsHolder.h"

#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/Log.h"

namespace vx {

WSConnectorsHolder& WSConnectorsHolder::shared() {
  static auto* holder = new WSConnectorsHolder();
  return *holder;
}

// Null for an unknown domain and also while its first client is still being made.
std::shared_ptr<WebSocketClient> WSConnectorsHolder::client(const Domain& domain) {
  std::lock_guard lock(mutex_);
  const auto found = wsList_.find(domain);
  return found == wsList_.end() ? nullptr : found->second.client;
}

boost::asio::awaitable<std::shared_ptr<WebSocketClient>> WSConnectorsHolder::getWSClient(
    WebSocketInfo webSocketInfo, Domain domain, std::shared_ptr<VaultrixREST> httpConnector) {
  for (;;) {
    std::shared_ptr<ContinuationWaiters> beingMade;
    std::shared_ptr<WebSocketClient> found;
    {
      std::lock_guard lock(mutex_);
      auto [entry, created] = wsList_.try_emplace(domain);
      if (created) {
        entry->second.made = std::make_shared<ContinuationWaiters>();
        break;
      }
      found = entry->second.client;
      beingMade = entry->second.made;
    }
    if (found) {
      logInfo("Reconnecting ws with renewed token.");
      // Callers that waited pass here too, so their own details are applied to the client another
      // caller built.
      found->renewWebSocketInfo(webSocketInfo, std::move(httpConnector));
      co_return found;
    }
    // Generation 0 until the first caller has stored its client (or failed).
    auto settled = beingMade->wait(0);
    co_await std::move(settled);
  }

  logInfo("Creating new ws client for the domain.");
  std::shared_ptr<WebSocketClient> client;
  std::exception_ptr failure;
  try {
    auto making = WebSocketClient::make(std::move(webSocketInfo), domain, std::move(httpConnector));
    client = co_await std::move(making);
  } catch (...) {
    failure = std::current_exception();
  }
  std::shared_ptr<ContinuationWaiters> made;
  {
    std::lock_guard lock(mutex_);
    Entry& entry = wsList_.at(domain);
    made = std::move(entry.made);
    if (client) entry.client = client;
    // A failed construction leaves no entry: the next caller tries again.
    else
      wsList_.erase(domain);
  }
  // Notified on failure as well, or the waiters would never resume. The entry is settled first, so
  // a woken caller cannot find it half made.
  made->notifyAll();
  if (failure) std::rethrow_exception(failure);
  co_return client;
}

}  // namespace vx
