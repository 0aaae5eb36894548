#pragma once

#include <memory>
#include <string_view>

namespace vx::platform {

// The types of the system log that the backend writes with.
enum class SystemLogType { debug, info, error };

// The system log of the host (syslog on Linux), behind an interface so that
// tests can observe what reaches it.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void write(SystemLogType type, std::string_view message) = 0;
};

// The process-wide system log: syslog with the bundle identifier as its
// identity, made on first use, unless a test installed its own.
std::shared_ptr<SystemLog> systemLog();
// Installs `log` as the process-wide system log; nullptr restores syslog.
void setSystemLog(std::shared_ptr<SystemLog> log);

}  // namespace vx::platform
