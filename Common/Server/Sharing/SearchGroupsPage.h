#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "Common/Server/Sharing/SearchGroupsGroup.h"

namespace vx {

// A group search reply: the number of matches and the groups of this page.
// No list when the reply holds no group element at all; a list (maybe empty)
// of the readable groups otherwise.
struct SearchGroupsPage {
  std::int64_t total = 0;
  std::optional<std::vector<SearchGroupsGroup>> groups;
  bool operator==(const SearchGroupsPage&) const = default;
};

// Never fails.
SearchGroupsPage parseSearchGroupsReply(const pugi::xml_node& document);
// meta/total as a decimal number; 0 when it is missing or no number.
std::int64_t parseSearchGroupsTotal(const XmlLookup& meta);

}  // namespace vx
