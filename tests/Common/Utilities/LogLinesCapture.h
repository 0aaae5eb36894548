/*
 * Puts a recorder in place of the process-wide system log while an object of this class lives, so
 * that a test can read, filter and count the lines written meanwhile.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/SystemLog.h"

namespace vx::testing {

// Records every line that reaches the system log while it is installed.
class LogLinesCapture {
 public:
  LogLinesCapture() : log_(std::make_shared<Recorder>()) { platform::setSystemLog(log_); }
  // Sets null and not the log that was there before, so captures must not be nested.
  ~LogLinesCapture() { platform::setSystemLog(nullptr); }
  // A copy would take the recorder out of use when destroyed, while the first object still relies
  // on it.
  LogLinesCapture(const LogLinesCapture&) = delete;
  LogLinesCapture& operator=(const LogLinesCapture&) = delete;

  std::vector<std::string> lines() const { return log_->lines(); }
  // Lines that begin with `prefix`.
  std::vector<std::string> linesStartingWith(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const auto& line : lines()) {
      if (line.starts_with(prefix)) {
        matching.push_back(line);
      }
    }
    return matching;
  }
  std::size_t count(const std::string& prefix) const { return linesStartingWith(prefix).size(); }
  void clear() { log_->clear(); }

 private:
  class Recorder : public platform::SystemLog {
   public:
    void write(platform::SystemLogType, std::string_view message) override {
      // Lines may come from several threads, and readers get a copy made under the same lock.
      std::lock_guard lock(mutex_);
      lines_.emplace_back(message);
    }
    std::vector<std::string> lines() const {
      std::lock_guard lock(mutex_);
      return lines_;
    }
    void clear() {
      std::lock_guard lock(mutex_);
      lines_.clear();
    }

   private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
  };

  std::shared_ptr<Recorder> log_;
};

}  // namespace vx::testing
