#pragma once

#include <optional>
#include <string>

#include "Common/Server/Model/StatusSet.h"
#include "Common/Server/ReplyText.h"

namespace vx {

// One folder of the sync folder list with the server's synchronisation state.
struct SyncFolder {
  std::string name;
  StatusSet statusset;
  bool skipdetect = false;
  std::optional<std::string> teamfolderaccount;
  bool teamfolder = false;

  static SyncFolder fromRecord(const replytext::Record& record);
  bool operator==(const SyncFolder&) const = default;
};

}  // namespace vx
