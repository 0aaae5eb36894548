#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vx {

// The runtime id that the File Provider extension reported per domain id; the
// settings read reports it as RUNTIME_UUID.
class DomainRuntimeIds {
 public:
  static DomainRuntimeIds& shared();

  void setRuntimeId(const std::string& domainId, const std::string& runtimeId);
  std::optional<std::string> runtimeId(const std::string& domainId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> runtimeIds_;
};

}  // namespace vx
