#include "Common/Server/Sharing/SharePathWithPermissions.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {
namespace {

std::vector<SharePathPermission> readEntries(const XmlLookup& permission, const char* kind) {
  std::vector<SharePathPermission> entries;
  for (const XmlLookup& entry : permission.all(kind)) {
    if (entry["id"].isMissing() || entry["name"].isMissing() || entry["permission"].isMissing()) {
      continue;
    }
    try {
      entries.push_back(SharePathPermission::fromXml(entry));
    } catch (const XmlReadError&) {
      // An entry the server sent incomplete is left out; the others stand.
    }
  }
  return entries;
}

}  // namespace

SharePathWithPermissions SharePathWithPermissions::fromXml(const pugi::xml_node& document) {
  const XmlLookup permission = XmlLookup(document)["permissions"]["permission"];
  SharePathWithPermissions result;
  result.publics = readEntries(permission, "public");
  result.users = readEntries(permission, "users");
  result.groups = readEntries(permission, "groups");
  return result;
}

std::string SharePathWithPermissions::description() const {
  return RecordDescription("SharePathWithPermissions")
      .raw("publics", RecordDescription::list(publics))
      .raw("users", RecordDescription::list(users))
      .raw("groups", RecordDescription::list(groups))
      .str();
}

}  // namespace vx
