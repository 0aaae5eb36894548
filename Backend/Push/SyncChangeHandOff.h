#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>

#include "Common/Server/WebSocket/EventDetails.h"
#include "stelvo_domains.pb.h"

namespace vx {

// Where the channel clients hand the server's events, one at a time in
// arrival order: the event for a lock change, none for any other event (which
// only wakes the domain's sync-change subscribers). The service records them
// for the domain's change streams; tests replace it before any client starts.
using SyncChangeHandOff =
    std::function<boost::asio::awaitable<void>(Domain domain, std::optional<EventDetails> event)>;

// The process-wide hand-off.
SyncChangeHandOff& syncChangeHandOff();

}  // namespace vx
