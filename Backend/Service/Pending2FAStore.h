#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vx {

// The token of the two-factor challenge that is pending per domain id, so that
// a switch of the second-factor method and the waiting login agree on the
// latest token. Never holds an empty token. Nothing is persisted.
class Pending2FAStore {
 public:
  static Pending2FAStore& shared();

  std::optional<std::string> token(const std::string& domainId) const;
  // An empty token removes the domain's entry instead of storing it.
  void setToken(const std::string& token, const std::string& domainId);
  void removeToken(const std::string& domainId);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> byDomainId_;
};

}  // namespace vx
