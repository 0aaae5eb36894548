#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Common/Server/XmlLookup.h"

namespace vx {

// One entry of a share's activity. Every field is absent when its element is;
// texts stay as the server sent them.
struct ShareActivityItem {
  std::optional<std::int64_t> actioncode;
  std::optional<std::string> how;
  std::optional<std::string> ip;
  std::optional<std::string> misc;
  std::optional<std::string> name;
  std::optional<std::string> path;
  std::optional<std::string> shareEmailTo;
  std::optional<std::string> shareId;
  std::optional<std::string> when;
  std::optional<std::string> who;

  // Never fails: an action code that is no decimal number is absent.
  static ShareActivityItem fromXml(const XmlLookup& shareactivity);
  bool operator==(const ShareActivityItem&) const = default;
};

// Every shareactivities/shareactivity in document order; never fails.
std::vector<ShareActivityItem> parseShareActivityReply(const pugi::xml_node& document);

}  // namespace vx
