/*
 * Builds the list of a share's users from a reply by running parseUserAccess on each user element,
 * and describes the result as text.
 */
#include "Common/Server/Sharing/UserAccessForShare.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

UserAccessForShare parseUserAccessForShareReply(const pugi::xml_node& document) {
  const XmlLookup users = XmlLookup(document)["users"];
  UserAccessForShare reply;
  // The public flag is read before the users, so a reply without it fails before any user is
  // parsed.
  reply.isPublic = users["meta"]["ispublic"].boolean();
  for (const XmlLookup& user : users.all("user")) reply.users.push_back(parseUserAccess(user));
  return reply;
}

std::string UserAccessForShare::description() const {
  return RecordDescription("UserAccessForShare")
      .flag("isPublic", isPublic)
      .raw("users", RecordDescription::list(users))
      .str();
}

}  // namespace vx
