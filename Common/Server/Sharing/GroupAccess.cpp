/*
 * Takes one group element's children into a GroupAccess and renders such a record as text, both in
 * field order.
 */
#include "Common/Server/Sharing/GroupAccess.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

GroupAccess GroupAccess::fromXml(const XmlLookup& group) {
  GroupAccess access;
  access.groupId = group["groupid"].text();
  access.groupName = group["groupname"].text();
  // The element names lack the prefix of the fields: "read" fills canRead.
  access.canRead = group["read"].boolean();
  access.canWrite = group["write"].boolean();
  access.canSync = group["sync"].boolean();
  access.canShare = group["share"].boolean();
  access.canDownload = group["download"].boolean();
  access.disallowDelete = group["disallowdelete"].boolean();
  access.allowManage = group["allowmanage"].boolean();
  return access;
}

std::string GroupAccess::description() const {
  // The fields are listed by hand here and in fromXml, so a new one must be added to both; the
  // defaulted comparison picks it up by itself.
  return RecordDescription("GroupAccess")
      .text("groupId", groupId)
      .text("groupName", groupName)
      .flag("canRead", canRead)
      .flag("canWrite", canWrite)
      .flag("canSync", canSync)
      .flag("canShare", canShare)
      .flag("canDownload", canDownload)
      .flag("disallowDelete", disallowDelete)
      .flag("allowManage", allowManage)
      .str();
}

}  // namespace vx
