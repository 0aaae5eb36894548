#pragma once

#include <string>

#include "Common/Server/Model/ProviderFile.h"

namespace vx {

// A file item with the two attributes that only the server's listing and
// record replies carry; they are not part of the stored record.
class ProviderFileExtraInfo : public ProviderFile {
 public:
  std::string lastmodifiedby;
  bool drmwebviewer = false;

  // Reads the item's eleven coded fields; the two extra attributes keep their
  // defaults even when the data holds such keys.
  static ProviderFileExtraInfo decode(const nlohmann::json& coded);
  // toDbFile, then the two extra attributes from the same entry.
  static ProviderFileExtraInfo fromServerEntry(const replytext::Record& record);
};

}  // namespace vx
