#include "Common/Server/Sharing/SharePathPermission.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

SharePathPermission SharePathPermission::fromXml(const XmlLookup& entry) {
  const XmlLookup flags = entry["permission"];
  auto flag = [&flags](const char* name) {
    return flags[name].text() == "1";
  };
  SharePathPermission permission;
  permission.permission.read = flag("read");
  permission.permission.download = flag("download");
  permission.permission.write = flag("write");
  permission.permission.share = flag("share");
  permission.permission.sync = flag("sync");
  permission.permission.delete_ = flag("delete");
  permission.permission.manage = flag("manage");
  permission.id = entry["id"].text();
  permission.name = entry["name"].text();
  return permission;
}

std::string SharePathPermission::description() const {
  return RecordDescription("SharePathPermission")
      .text("id", id)
      .text("name", name)
      .raw("permission", permission.description())
      .str();
}

}  // namespace vx
