#include "Common/Server/Sharing/SearchGroupsPage.h"

#include "Common/Server/ReplyText.h"

namespace vx {

std::int64_t parseSearchGroupsTotal(const XmlLookup& meta) {
  auto text = meta["total"].textIfSingle();
  if (!text) return 0;
  return replytext::parseSignedDecimal(*text).value_or(0);
}

SearchGroupsPage parseSearchGroupsReply(const pugi::xml_node& document) {
  const XmlLookup groups = XmlLookup(document)["groups"];
  SearchGroupsPage page;
  page.total = parseSearchGroupsTotal(groups["meta"]);
  const auto elements = groups.all("group");
  if (elements.empty()) return page;
  page.groups.emplace();
  for (const XmlLookup& element : elements) {
    if (auto group = SearchGroupsGroup::fromXml(element)) page.groups->push_back(std::move(*group));
  }
  return page;
}

}  // namespace vx
