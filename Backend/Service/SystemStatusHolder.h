#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>

#include "Common/Server/Model/VXSystemStatus.h"
#include "rpc/DomainKey.h"
#include "stelvo_domains.pb.h"

namespace vx {

// The server status last fetched per domain, and the last one fetched for any
// domain. Keyed by the whole Domain value under the schema's value equality: a
// lookup with a Domain that differs in any field (state included) or in its
// unknown fields finds nothing.
class SystemStatusHolder {
 public:
  static SystemStatusHolder& shared();

  // Stores the status for the domain and as the last status, in one step, so
  // that readers see either the old or the new status, never a mixture.
  void setSystemStatus(const Domain& domain, const VXSystemStatus& status);
  std::optional<VXSystemStatus> systemStatus(const Domain& domain) const;
  std::optional<VXSystemStatus> lastSystemStatus() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<Domain, VXSystemStatus, DomainHash, DomainEqual> systemStatus_;
  std::optional<VXSystemStatus> lastSystemStatus_;
};

}  // namespace vx
