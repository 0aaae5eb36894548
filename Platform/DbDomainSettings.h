#pragma once

#include <vector>

#include "Platform/DbDomain.h"
#include "Platform/DbSetting.h"

namespace vx::platform {

// One domain record with its settings rows, as one read of the store found them.
struct DbDomainSettings {
  DbDomain domain;
  // In the order in which they were first stored.
  std::vector<DbSetting> settings;
};

}  // namespace vx::platform
