#include "Common/Utilities/CallTimeTracker.h"

#include <boost/asio/co_spawn.hpp>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>

#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

constexpr double twoToThe64 = 18446744073709551616.0;
constexpr double cappedVariance = 0.9 * twoToThe64;

std::mutex& registryLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::map<std::string, std::shared_ptr<CallTimeTracker>>& callTimeTrackers() {
  static auto* trackers = new std::map<std::string, std::shared_ptr<CallTimeTracker>>();
  return *trackers;
}

std::mutex& accessLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

CallTimeTracker::SettingsAccess& settingsAccess() {
  static auto* access = new CallTimeTracker::SettingsAccess();
  return *access;
}

CallTimeTracker::SettingsAccess currentAccess() {
  std::lock_guard lock(accessLock());
  return settingsAccess();
}

std::optional<double> parseWhole(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

void logLoadFailure(const std::string& description) {
  logWarning("Error getting settings for initial call time: " + description);
}

Setting latencySetting(Setting::SettingKey key, const std::string& value) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(value);
  return setting;
}

boost::asio::awaitable<void> storeLatency(CallTimeTracker::SettingsAccess access,
                                          std::string domainId, std::vector<Setting> settings) {
  auto save = access.saveSettings(std::move(domainId), std::move(settings));
  co_await std::move(save);
}

}  // namespace

void CallTimeTracker::setSettingsAccess(SettingsAccess access) {
  std::lock_guard lock(accessLock());
  settingsAccess() = std::move(access);
}

boost::asio::awaitable<std::shared_ptr<CallTimeTracker>> CallTimeTracker::tracker(
    std::string domainId) {
  {
    std::lock_guard lock(registryLock());
    if (auto found = callTimeTrackers().find(domainId); found != callTimeTrackers().end()) {
      co_return found->second;
    }
  }
  auto made = std::make_shared<CallTimeTracker>(domainId);
  co_await made->initSetFromSettings();
  std::lock_guard lock(registryLock());
  auto [entry, inserted] = callTimeTrackers().emplace(domainId, made);
  co_return entry->second;
}

boost::asio::awaitable<void> CallTimeTracker::initSetFromSettings() {
  const auto access = currentAccess();
  std::map<Setting::SettingKey, std::string> settings;
  std::string failure;
  if (!access.getSettingValues) {
    failure = "The settings are not available";
  } else {
    try {
      auto read = access.getSettingValues(domainId_);
      settings = co_await std::move(read);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  if (!failure.empty()) {
    logLoadFailure(failure);
    co_return;
  }
  if (auto average = settings.find(Setting::SERVER_LATENCY_NANOSECONDS);
      average != settings.end()) {
    const auto value = parseWhole(average->second);
    if (!value) {
      logLoadFailure("Cannot parse " + average->second + " as a number");
      co_return;
    }
    std::lock_guard lock(mutex_);
    values_.callTimeAvgNanoseconds = *value;
    values_.lastCallTimeAvgNanoseconds = *value;
  }
  if (auto variance = settings.find(Setting::SERVER_LATENCY_STDDEV); variance != settings.end()) {
    const auto value = parseWhole(variance->second);
    if (!value) {
      logLoadFailure("Cannot parse " + variance->second + " as a number");
      co_return;
    }
    std::lock_guard lock(mutex_);
    values_.callTimeStddev = *value;
  }
}

bool CallTimeTracker::addTrackedTime(std::uint64_t callTimeNanoseconds) {
  const double x = static_cast<double>(callTimeNanoseconds);
  std::unique_lock lock(mutex_);
  const double average = values_.callTimeAvgNanoseconds;
  const double newAverage = 0.1 * x + 0.9 * average;
  double newVariance = 0.1 * (average - x) * (average - x) + 0.9 * values_.callTimeStddev;
  if (newVariance > twoToThe64) {
    newVariance = cappedVariance;
  }
  values_.callTimeAvgNanoseconds = newAverage;
  values_.callTimeStddev = newVariance;
  // Only a move beyond the threshold counts: an average that a reset made no
  // number (or infinite) moves by no number, and that is no move to report.
  if (!(std::fabs(values_.lastCallTimeAvgNanoseconds - newAverage) >
        significantChangeNanoseconds)) {
    return false;
  }
  values_.lastCallTimeAvgNanoseconds = newAverage;
  lock.unlock();
  // The label says standard deviation in milliseconds, so that is what is shown.
  logInfo("Server latency changed significantly to avg " + settingText(newAverage / 1'000'000.0) +
          " ms stddev " + settingText(std::sqrt(newVariance) / 1'000'000.0));
  return true;
}

void CallTimeTracker::storeToSettings() {
  const Values current = values();
  std::vector<Setting> settings{
      latencySetting(Setting::SERVER_LATENCY_NANOSECONDS,
                     settingText(current.callTimeAvgNanoseconds)),
      latencySetting(Setting::SERVER_LATENCY_STDDEV, settingText(current.callTimeStddev))};
  const auto access = currentAccess();
  if (!access.saveSettings) {
    return;
  }
  auto store = storeLatency(access, domainId_, std::move(settings));
  boost::asio::co_spawn(platform::poolExecutor(), std::move(store), [](std::exception_ptr) {});
}

void CallTimeTracker::setValues(const Values& values) {
  std::lock_guard lock(mutex_);
  values_ = values;
}

CallTimeTracker::Values CallTimeTracker::values() const {
  std::lock_guard lock(mutex_);
  return values_;
}

std::string CallTimeTracker::settingText(double value) {
  if (!(value > 0)) {
    return "0";
  }
  if (value >= twoToThe64) {
    return std::to_string(UINT64_MAX);
  }
  return std::to_string(static_cast<std::uint64_t>(value));
}

}  // namespace vx
