#pragma once

#include <string>
#include <vector>

#include "stelvo_domains.pb.h"

namespace vx {

// The reader of the remote-management configuration XML: <xml>
// <vaultrixdesktopmac> with <setting> elements of <key>, <value> and an
// optional <default>.
class RMCConfig {
 public:
  // One setting per usable element, in document order: fromDefault and
  // fromRmc set, overridden unless the element's default is "1". What cannot
  // be used is logged and skipped; never fails.
  static std::vector<Setting> parseSettingsFromXml(const std::string& xml);
};

}  // namespace vx
