#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Backend/Push/WebSocketClient.h"
#include "rpc/DomainKey.h"
#include "stelvo_domains.pb.h"

namespace vx {

class VaultrixREST;

// The process's channel clients, one per domain record (the whole record is
// the key: a record that differs in any field gets a client of its own).
// Clients are never removed.
class WSConnectorsHolder {
 public:
  static WSConnectorsHolder& shared();

  // The record's client with the new details in force and its pings going
  // through `httpConnector`, made on first use.
  // Callers that ask at the same time for a record without a client all get
  // the one client made by the first of them.
  boost::asio::awaitable<std::shared_ptr<WebSocketClient>> getWSClient(
      WebSocketInfo webSocketInfo, Domain domain, std::shared_ptr<VaultrixREST> httpConnector);

  // The record's client when one was made, without touching its details.
  std::shared_ptr<WebSocketClient> client(const Domain& domain);

 private:
  struct Entry {
    std::shared_ptr<WebSocketClient> client;
    // Set while the first caller makes the client; done once it is stored.
    std::shared_ptr<ContinuationWaiters> made;
  };

  std::mutex mutex_;
  std::unordered_map<Domain, Entry, DomainHash, DomainEqual> wsList_;
};

}  // namespace vx
