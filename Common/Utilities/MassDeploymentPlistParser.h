#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Common/Utilities/ConfigValue.h"

namespace vx {

// One key of the merged mass-deployment lists.
struct MassDeploymentConfigEntry {
  ConfigValue value;
  // From the override list, whose values the service also keeps in memory.
  bool fromOverride = false;

  bool operator==(const MassDeploymentConfigEntry&) const = default;
};

// The valid entries of one property list (XML, binary or old-style OpenStep
// text; valid texts lower-cased), or none when the file is missing,
// unreadable, in no such format or no dictionary. Bad entries are logged and
// skipped.
std::optional<std::map<std::string, ConfigValue>> readMassDeploymentConfigPlistFile(
    const std::filesystem::path& configPlistURL);

// The default list's entries, then the override list's replacing those of the
// same key; none when neither gave an entry. Never fails.
std::optional<std::map<std::string, MassDeploymentConfigEntry>> readMassDeploymentConfigs();

}  // namespace vx
