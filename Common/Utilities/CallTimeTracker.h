#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stelvo_domains.pb.h"

namespace vx {

// Per domain, a running estimate of how long a server exchange takes: an
// exponentially weighted moving average of call times and an exponentially
// weighted variance around it, both in nanoseconds. The estimate is stored in
// the domain's settings when it has moved far enough, and a new tracker starts
// from the stored values. An actor: its fields change only under its lock.
class CallTimeTracker {
 public:
  static constexpr double initialAverageNanoseconds = 500'000'000.0;
  static constexpr double initialVariance = 2.5e17;
  // Moves of the average beyond this are reported and stored.
  static constexpr double significantChangeNanoseconds = 10'000'000.0;

  // How the tracker reaches the domain's settings; the service installs it,
  // since the utilities know nothing of the service.
  struct SettingsAccess {
    std::function<boost::asio::awaitable<std::map<Setting::SettingKey, std::string>>(
        std::string domainId)>
        getSettingValues;
    std::function<boost::asio::awaitable<void>(std::string domainId, std::vector<Setting>)>
        saveSettings;
  };
  static void setSettingsAccess(SettingsAccess access);

  struct Values {
    double lastCallTimeAvgNanoseconds = initialAverageNanoseconds;
    double callTimeAvgNanoseconds = initialAverageNanoseconds;
    double callTimeStddev = initialVariance;
  };

  // The domain's tracker, loaded from its settings on first use. Callers that
  // ask at the same time for a new domain all get the one registered first.
  static boost::asio::awaitable<std::shared_ptr<CallTimeTracker>> tracker(std::string domainId);

  explicit CallTimeTracker(std::string domainId) : domainId_(std::move(domainId)) {}

  boost::asio::awaitable<void> initSetFromSettings();
  // Folds one call time in; true when the average moved significantly since
  // it was last reported (the caller then stores it).
  bool addTrackedTime(std::uint64_t callTimeNanoseconds);
  // Starts storing the average and the variance and returns at once; a failed
  // store is dropped, the next significant change stores again.
  void storeToSettings();

  // Sets all three values at once (the server-latency reset).
  void setValues(const Values& values);
  Values values() const;
  const std::string& domainId() const { return domainId_; }

  // Unsigned decimal text of a value: fraction dropped, kept within [0, 2^64).
  static std::string settingText(double value);

 private:
  mutable std::mutex mutex_;
  Values values_;
  const std::string domainId_;
};

}  // namespace vx
