#pragma once

#include <optional>
#include <string>

#include "Common/Server/Sharing/Meta.h"
#include "Common/Server/Sharing/ShareEntry.h"
#include "Common/Server/XmlLookup.h"

namespace vx {

// A share reply: at most one share record and the reply's meta.
struct ShareResp {
  std::optional<ShareEntry> shares;
  std::optional<Meta> meta;

  // From the lookup of the reply's shares element. A reply without a share (or
  // without shares at all) is no failure; a share that cannot be read is.
  static ShareResp fromXml(const XmlLookup& shares);
  std::string description() const;
  bool operator==(const ShareResp&) const = default;
};

}  // namespace vx
