#pragma once

#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "Common/Server/Sharing/SearchProfilesMetaResp.h"
#include "Common/Server/Sharing/SearchProfilesProfileResp.h"
#include "Common/Server/XmlLookup.h"

namespace vx {

// A profile search reply: the profiles in reply order and, when the reply has
// one, its meta.
struct SearchProfilesPage {
  std::vector<SearchProfilesProfileResp> profiles;
  std::optional<SearchProfilesMetaResp> meta;
  bool operator==(const SearchProfilesPage&) const = default;
};

// Every profiles/profile and the first profiles/meta; the first of them that
// cannot be read fails the whole reply.
SearchProfilesPage parseSearchProfilesReply(const pugi::xml_node& document);
SearchProfilesProfileResp parseSearchProfilesProfile(const XmlLookup& profile);
SearchProfilesMetaResp parseSearchProfilesMeta(const XmlLookup& meta);

}  // namespace vx
