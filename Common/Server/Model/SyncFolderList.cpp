#include "Common/Server/Model/SyncFolderList.h"

namespace vx {

std::optional<SyncFolderList> SyncFolderList::fromReply(const pugi::xml_document& reply) {
  const auto metas = replytext::childRecords(reply, "/syncfolders/meta");
  if (metas.empty()) return std::nullopt;
  SyncFolderList list;
  if (replytext::optionalText(metas.front(), "allowsync") == "0") list.allowsync = false;
  for (const auto& record : replytext::childRecords(reply, "/syncfolders/syncfolder")) {
    list.folders.push_back(SyncFolder::fromRecord(record));
  }
  return list;
}

bool SyncFolderList::refusesAccount(const pugi::xml_document& reply) {
  const auto metas = replytext::childRecords(reply, "/syncfolders/meta");
  return !metas.empty() && replytext::optionalText(metas.front(), "message") == "Bad Account";
}

}  // namespace vx
