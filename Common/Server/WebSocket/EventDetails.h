#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Common/Server/WebSocket/ShareDetails.h"

namespace vx {

// One server push event as received; the service keeps it in the domain's
// sync-change list.
struct EventDetails {
  // The member names of the event object.
  struct CodingKeys {
    static constexpr const char* event_id = "event_id";
    static constexpr const char* event_timestamp = "event_timestamp";
    static constexpr const char* path = "path";
    static constexpr const char* shares = "shares";
  };

  // "LOCK_FILE" and "UNLOCK_FILE" mean something to the client; others are opaque.
  std::string event_id;
  // A string as sent, or a number written as its shortest decimal form.
  std::string event_timestamp;
  std::optional<std::string> path;
  std::optional<std::vector<ShareDetails>> shares;

  bool operator==(const EventDetails&) const = default;
};

}  // namespace vx
