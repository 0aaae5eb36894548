#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Common/Utilities/ContinuationWaiters.h"

namespace vx {

// After the server refused a password, the login does not send the same
// password again within 180 seconds unless a password was saved for the domain
// meanwhile (which moves the domain's waiter generation).
class PasswordRetryInformation {
 public:
  static constexpr std::uint64_t retryIntervalNanoseconds = 180'000'000'000ULL;

  class RetryInformation {
   public:
    explicit RetryInformation(std::uint64_t nowNanoseconds)
        : lastTryTimeNanoseconds(nowNanoseconds) {}

    const std::shared_ptr<ContinuationWaiters> waiter = std::make_shared<ContinuationWaiters>();
    std::uint64_t lastTryTimeNanoseconds;
    std::string lastTryPassword;
    std::uint64_t lastTryGen = 0;
  };

  // The monotonic system uptime in nanoseconds.
  static std::uint64_t uptimeNanoseconds();

  explicit PasswordRetryInformation(std::function<std::uint64_t()> now = uptimeNanoseconds)
      : now_(std::move(now)) {}

  static PasswordRetryInformation& shared();

  // (remaining nanoseconds, generation of the waiter at the last try); (0, 0)
  // when the password may be tried. Creates no entry.
  std::pair<std::uint64_t, std::uint64_t> retryDelay(const std::string& domainId,
                                                     const std::string& password);
  void recordTry(const std::string& domainId, const std::string& password);
  std::shared_ptr<ContinuationWaiters> waiter(const std::string& domainId);

 private:
  RetryInformation& entry(const std::string& domainId);

  std::function<std::uint64_t()> now_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<RetryInformation>> retryInformation_;
};

}  // namespace vx
