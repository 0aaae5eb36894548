#pragma once

#include <map>
#include <pugixml.hpp>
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

  // The listing of `path` from its reply: CustomError "List error" without an
  // entries/meta element, RetryableError when the server refused it with a
  // retryable error message; the meta record's path defaults to `path`.
  static FileListing fromReply(const pugi::xml_document& reply, const std::string& path);
};

}  // namespace vx
