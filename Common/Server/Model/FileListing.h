#pragma once

#include <map>
#include <string>
#include <vector>

#include "Common/Server/Model/ProviderFileExtraInfo.h"

namespace vx {

// The entries of one server folder and the listing's meta record. The meta
// record's "result" and "message" say how the server judged the listing;
// every other key passes through unread.
struct FileListing {
  std::vector<ProviderFileExtraInfo> items;
  std::map<std::string, std::string> meta;
};

}  // namespace vx
