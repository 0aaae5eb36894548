#pragma once

#include <string>

namespace vx {

// One server setting by name, such as an e-mail subject.
struct ConfigSetting {
  std::string param;
  std::string value;
  bool operator==(const ConfigSetting&) const = default;
};

}  // namespace vx
