#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "stelvo_domains.pb.h"

namespace vx {

// Per domain id, the values of the mass-deployment override list; they win over
// the stored settings of the same key.
class OverrideSettingsHolder {
 public:
  using OverrideSettings = std::map<Setting::SettingKey, std::string>;

  static OverrideSettingsHolder& shared();

  // Replaces the domain's overrides; an empty map replaces them too.
  void setOverrideSettings(const std::string& domainId, OverrideSettings settings);
  std::optional<OverrideSettings> overrideSettings(const std::string& domainId) const;
  void removeOverrideSettings(const std::string& domainId);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, OverrideSettings> overrideSettings_;
};

}  // namespace vx
