#include "Common/Server/Sharing/SearchGroupsGroup.h"

#include "Common/Server/ReplyText.h"

namespace vx {
namespace {

std::optional<bool> oneFlag(const XmlLookup& element) {
  auto text = element.textIfSingle();
  if (!text) return std::nullopt;
  return *text == "1";
}

std::optional<std::int64_t> decimalNumber(const XmlLookup& element) {
  auto text = element.textIfSingle();
  if (!text) return std::nullopt;
  return replytext::parseSignedDecimal(*text);
}

}  // namespace

std::optional<SearchGroupsGroup> SearchGroupsGroup::fromXml(const XmlLookup& group) {
  auto groupId = group["groupid"].textIfSingle();
  auto groupName = group["groupname"].textIfSingle();
  if (!groupId || !groupName) return std::nullopt;
  SearchGroupsGroup found;
  found.groupId = std::move(*groupId);
  found.groupName = std::move(*groupName);
  found.emailId = group["emailid"].textIfSingle();
  found.createdOn = group["createdon"].textIfSingle();
  found.createdOnTimestamp = decimalNumber(group["createdonts"]);
  found.autoSyncGroup = group["autosyncgroup"].textIfSingle();
  found.removeMembersOnSync = oneFlag(group["removemembersonsync"]);
  found.disableMembersOnSync = oneFlag(group["disablemembersonsync"]);
  found.everyoneGroup = group["everyonegroup"].textIfSingle();
  found.memberCount = decimalNumber(group["membercount"]);
  for (const XmlLookup& admin : group["admins"].all("admin")) {
    auto username = admin["username"].textIfSingle();
    if (!username) continue;
    found.admins.push_back(SearchGroupsAdminResp{
        std::move(*username), oneFlag(admin["deletepermission"]), oneFlag(admin["addpermission"])});
  }
  return found;
}

}  // namespace vx
