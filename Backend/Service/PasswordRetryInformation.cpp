#include "Backend/Service/PasswordRetryInformation.h"

#include <time.h>

#include "Backend/Service/LoginTimings.h"

namespace vx {

std::uint64_t PasswordRetryInformation::uptimeNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(now.tv_nsec);
}

PasswordRetryInformation& PasswordRetryInformation::shared() {
  static auto* information =
      new PasswordRetryInformation([] { return loginTimings().throttleClock(); });
  return *information;
}

std::pair<std::uint64_t, std::uint64_t> PasswordRetryInformation::retryDelay(
    const std::string& domainId, const std::string& password) {
  std::lock_guard lock(mutex_);
  auto found = retryInformation_.find(domainId);
  if (found == retryInformation_.end() || found->second->lastTryPassword != password) {
    return {0, 0};
  }
  const RetryInformation& info = *found->second;
  const std::uint64_t now = now_();
  const std::uint64_t elapsed =
      now > info.lastTryTimeNanoseconds ? now - info.lastTryTimeNanoseconds : 0;
  if (elapsed >= retryIntervalNanoseconds) {
    return {0, 0};
  }
  return {retryIntervalNanoseconds - elapsed, info.lastTryGen};
}

void PasswordRetryInformation::recordTry(const std::string& domainId, const std::string& password) {
  std::lock_guard lock(mutex_);
  RetryInformation& info = entry(domainId);
  info.lastTryTimeNanoseconds = now_();
  info.lastTryPassword = password;
  info.lastTryGen = info.waiter->generation();
}

std::shared_ptr<ContinuationWaiters> PasswordRetryInformation::waiter(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  return entry(domainId).waiter;
}

PasswordRetryInformation::RetryInformation& PasswordRetryInformation::entry(
    const std::string& domainId) {
  auto& slot = retryInformation_[domainId];
  if (!slot) {
    slot = std::make_unique<RetryInformation>(now_());
  }
  return *slot;
}

}  // namespace vx
