/*
 * Reads one user element of a share reply into a UserAccess and renders such a record as text for
 * logs. The name and the seven flags are read strictly, while the status is read leniently by its
 * own function.
 */
#include "Common/Server/Sharing/UserAccess.h"

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

UserAccess parseUserAccess(const XmlLookup& user) {
  UserAccess access;
  access.name = user["name"].text();
  access.canRead = user["read"].boolean();
  access.canWrite = user["write"].boolean();
  access.canSync = user["sync"].boolean();
  access.canShare = user["share"].boolean();
  access.canDownload = user["download"].boolean();
  access.disallowDelete = user["disallowdelete"].boolean();
  access.allowManage = user["allowmanage"].boolean();
  access.status = parseUserAccessStatus(user);
  return access;
}

// A status of "7" gives 7, while "abc", a missing element or a repeated one gives 0, so a caller
// cannot tell these from a real 0.
std::int64_t parseUserAccessStatus(const XmlLookup& user) {
  const auto text = user["status"].textIfSingle();
  if (!text) return 0;
  return replytext::parseSignedDecimal(*text).value_or(0);
}

std::string UserAccess::description() const {
  return RecordDescription("UserAccess")
      .text("name", name)
      .flag("canRead", canRead)
      .flag("canWrite", canWrite)
      .flag("canSync", canSync)
      .flag("canShare", canShare)
      .flag("canDownload", canDownload)
      .flag("disallowDelete", disallowDelete)
      .flag("allowManage", allowManage)
      .number("status", status)
      .str();
}

}  // namespace vx
