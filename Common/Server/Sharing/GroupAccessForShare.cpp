/*
 * Reads a whole groups reply, leaving each group element to GroupAccess::fromXml, and renders the
 * result as text.
 */
#include "Common/Server/Sharing/GroupAccessForShare.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

GroupAccessForShare parseGroupAccessReply(const pugi::xml_node& document) {
  const XmlLookup groups = XmlLookup(document)["groups"];
  GroupAccessForShare reply;
  // Read before the groups, so a failure here comes ahead of one in a group.
  reply.isPublic = groups["meta"]["ispublic"].boolean();
  for (const XmlLookup& group : groups.all("group")) {
    reply.groups.push_back(GroupAccess::fromXml(group));
  }
  return reply;
}

std::string GroupAccessForShare::description() const {
  return RecordDescription("GroupAccessForShare")
      .flag("isPublic", isPublic)
      .raw("groups", RecordDescription::list(groups))
      .str();
}

}  // namespace vx
