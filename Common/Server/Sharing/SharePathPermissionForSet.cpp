#include "Common/Server/Sharing/SharePathPermissionForSet.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

std::string SharePathPermissionForSet::description() const {
  return RecordDescription("SharePathPermissionForSet")
      .flag("read", read)
      .flag("download", download)
      .flag("write", write)
      .flag("share", share)
      .flag("sync", sync)
      .flag("delete", delete_)
      .flag("manage", manage)
      .str();
}

}  // namespace vx
