#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace vx {

// One remote-management command as the server sends it; `rid` identifies it
// when its receipt is confirmed.
struct RMCCommand {
  std::string rid;
  std::string remote_command_id = "<null>";
  std::string remote_client_id = "<null>";
  std::string userid = "<null>";
  std::string message = "<null>";
  std::string payload = "<null>";

  // Every xml/rmc_command element, in document order.
  static std::vector<RMCCommand> listFromReply(const pugi::xml_document& reply);
  bool operator==(const RMCCommand&) const = default;
};

}  // namespace vx
