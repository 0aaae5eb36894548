#pragma once

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/SystemLog.h"

namespace vx::test {

// Sets (or with nullopt unsets) one environment variable and restores it on scope exit.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) saved_ = old;
    apply(value);
  }
  ~ScopedEnvironment() { apply(saved_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> saved_;
};

// Switches the process to a POSIX time-zone rule such as "XXX-01:00" for one scope.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& rule) : zone_("TZ", rule) { tzset(); }
  ~ScopedTimeZone() { tzset(); }

 private:
  ScopedEnvironment zone_;
};

// A fresh private folder, removed with its content. Short, so that socket
// paths inside stay within the unix socket limit.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = "/tmp/vxp-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Polls until the condition holds; false when it never did within the time.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Records what reaches the system log while installed.
class RecordingSystemLog : public platform::SystemLog {
 public:
  struct Entry {
    platform::SystemLogType type;
    std::string message;
  };

  void write(platform::SystemLogType type, std::string_view message) override {
    std::lock_guard guard(lock_);
    entries_.push_back({type, std::string(message)});
  }

  std::vector<Entry> entries() const {
    std::lock_guard guard(lock_);
    return entries_;
  }

  bool contains(std::string_view message) const {
    for (const auto& entry : entries()) {
      if (entry.message == message) return true;
    }
    return false;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

// Installs a RecordingSystemLog for one scope.
class ScopedRecordingSystemLog {
 public:
  ScopedRecordingSystemLog() : log_(std::make_shared<RecordingSystemLog>()) {
    platform::setSystemLog(log_);
  }
  ~ScopedRecordingSystemLog() { platform::setSystemLog(nullptr); }

  RecordingSystemLog& operator*() const { return *log_; }
  RecordingSystemLog* operator->() const { return log_.get(); }

 private:
  std::shared_ptr<RecordingSystemLog> log_;
};

}  // namespace vx::test
