#include "Platform/SystemLog.h"

#include <paths.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/syslog_sink.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "Platform/BundleInfo.h"

namespace vx::platform {

namespace {

spdlog::level::level_enum sinkLevel(SystemLogType type) {
  switch (type) {
    case SystemLogType::debug:
      return spdlog::level::debug;
    case SystemLogType::info:
      return spdlog::level::info;
    case SystemLogType::error:
      break;
  }
  return spdlog::level::err;
}

// Whether the system logger's socket is there, looked at again once a second.
// Without it every line would cost a socket, a failed connect and a close, and
// would still be dropped; with it the connection is kept open.
class LoggerSocketPresence {
 public:
  bool present() {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    if (now >= nextLook_.load(std::memory_order_relaxed)) {
      nextLook_.store(now + recheckInterval, std::memory_order_relaxed);
      present_.store(::access(_PATH_LOG, F_OK) == 0, std::memory_order_relaxed);
    }
    return present_.load(std::memory_order_relaxed);
  }

 private:
  static constexpr std::int64_t recheckInterval = 1'000'000'000;
  std::atomic<std::int64_t> nextLook_{0};
  std::atomic<bool> present_{false};
};

class Syslog final : public SystemLog {
 public:
  Syslog()
      : sink_(bundleInfoValue("APP_BUNDLE_ID").value_or(std::string(bundleIdentifierPrefix())),
              LOG_PID, LOG_USER, false) {}

  void write(SystemLogType type, std::string_view message) override {
    if (!socket_.present()) return;
    const spdlog::details::log_msg record(spdlog::source_loc{}, spdlog::string_view_t{},
                                          sinkLevel(type),
                                          spdlog::string_view_t(message.data(), message.size()));
    sink_.log(record);
  }

 private:
  LoggerSocketPresence socket_;
  spdlog::sinks::syslog_sink_mt sink_;
};

// Kept for the life of the process: a thread may still log while exit() runs
// the static destructors.
std::mutex& installedMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

std::shared_ptr<SystemLog>& installed() {
  static auto* log = new std::shared_ptr<SystemLog>();
  return *log;
}

}  // namespace

std::shared_ptr<SystemLog> systemLog() {
  std::lock_guard lock(installedMutex());
  auto& log = installed();
  if (!log) log = std::make_shared<Syslog>();
  return log;
}

void setSystemLog(std::shared_ptr<SystemLog> log) {
  std::lock_guard lock(installedMutex());
  installed() = std::move(log);
}

}  // namespace vx::platform
