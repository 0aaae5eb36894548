#include "Common/Server/Model/SyncFolder.h"

namespace vx {

SyncFolder SyncFolder::fromRecord(const replytext::Record& record) {
  SyncFolder folder;
  folder.statusset = StatusSet::parse(replytext::text(record, "statusset"));
  folder.name = replytext::text(record, "name");
  folder.skipdetect = replytext::flag(record, "skipdetect");
  folder.teamfolderaccount = replytext::optionalText(record, "teamfolderaccount");
  folder.teamfolder = replytext::flag(record, "teamfolder");
  return folder;
}

}  // namespace vx
