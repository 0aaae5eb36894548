#pragma once

#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "Common/Server/Model/SyncFolder.h"

namespace vx {

// Whether the user may synchronise at all, and the state of each asked-for
// folder, from "/app/sync/getsyncfolderlist".
struct SyncFolderList {
  bool allowsync = true;
  std::vector<SyncFolder> folders;

  // None when the reply has no syncfolders/meta element (also when it was not
  // XML).
  static std::optional<SyncFolderList> fromReply(const pugi::xml_document& reply);
  // The server's answer to an unknown account or to more paths than it takes.
  static bool refusesAccount(const pugi::xml_document& reply);
};

}  // namespace vx
