#include "Common/Server/Model/ProviderFileExtraInfo.h"

namespace vx {

ProviderFileExtraInfo ProviderFileExtraInfo::decode(const nlohmann::json& coded) {
  ProviderFileExtraInfo file;
  file.decodeFields(coded);
  return file;
}

ProviderFileExtraInfo ProviderFileExtraInfo::fromServerEntry(const replytext::Record& record) {
  ProviderFileExtraInfo file;
  toDbFile(file, record);
  if (const auto modifiedBy = replytext::optionalText(record, "lastmodifiedby")) {
    file.lastmodifiedby = *modifiedBy;
  }
  if (const auto viewer = replytext::optionalText(record, "drmwebviewer")) {
    file.drmwebviewer = *viewer == "1";
  }
  return file;
}

}  // namespace vx
