#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vx {

enum class LogLevel : std::uint8_t { verbose = 0, debug = 1, info = 2, warning = 3, error = 4 };

// "Verbose", "Debug", "Info", "Warning", "Error".
std::string_view logLevelName(LogLevel level);

// The process-wide minimum; verbose when the process starts.
LogLevel minimumLogSeverity();
void setMinimumLogSeverity(LogLevel level);
bool systemLogsEnabled();

// The minimum level selected by a domain's LOG_LEVEL value, compared exactly:
// "trace" and "debug" lower it, anything else (absent included) means info.
LogLevel logLevelForSetting(const std::optional<std::string>& value);

// Sets up the file side once; later calls do nothing until resetLogConfigs().
void initConfigs(bool unitTestMode, bool enableSystemLogs, const std::string& callerFolderName,
                 bool isESClient);
// Tears the file side down and sets it up again for the backend.
void resetLogConfigs();
// Writes the lines still queued for the log files and ends the queue; lines
// logged later are written at once by the thread that logs them. For a
// process that ends without its exit handlers.
void writeOutQueuedLogLines();
// The caller folder name of the backend's own log files.
inline constexpr const char* backendCallerFolderName = "CorvexaQuorle";
// <container>/Logs/<callerFolderName>; stops the process when there is no container.
std::filesystem::path logFolderURL(const std::string& callerFolderName, bool isESClient);
// The log folder of that name in the given container.
std::filesystem::path logFolderIn(const std::filesystem::path& container,
                                  const std::string& callerFolderName);

// Text of the message shapes shared by many call sites.
std::string delayMessage(std::uint64_t nanoseconds);
std::string errorDescription(const std::exception& error);
std::string errorDescription(const std::error_code& error);
std::string errorDescription(const std::exception_ptr& error);

namespace detail {

extern std::atomic<std::uint8_t> minimumLogSeverityByte;

// The only test made before a statement builds its message.
inline bool logLevelPasses(LogLevel level) {
  return static_cast<std::uint8_t>(level) >= minimumLogSeverityByte.load(std::memory_order_relaxed);
}

// Never throws: a log statement never fails its caller.
void writeLog(LogLevel level, std::string message, const char* function, const char* file,
              int line) noexcept;

}  // namespace detail
}  // namespace vx

#define VX_LOG_AT_LEVEL(level, message)                                                  \
  do {                                                                                   \
    if (::vx::detail::logLevelPasses(level)) {                                           \
      ::vx::detail::writeLog(level, std::string(message), __func__, __FILE__, __LINE__); \
    }                                                                                    \
  } while (false)

#define logVerbose(message) VX_LOG_AT_LEVEL(::vx::LogLevel::verbose, message)
#define logDebug(message) VX_LOG_AT_LEVEL(::vx::LogLevel::debug, message)
#define logInfo(message) VX_LOG_AT_LEVEL(::vx::LogLevel::info, message)
#define logWarning(message) VX_LOG_AT_LEVEL(::vx::LogLevel::warning, message)
#define logError(message) VX_LOG_AT_LEVEL(::vx::LogLevel::error, message)

// Statements that differ only in a fixed prefix.
#define logDelay(nanoseconds) logDebug(::vx::delayMessage(nanoseconds))
#define logDebugWithText(prefix, text) logDebug(std::string(prefix) + (text))
#define logDebugWithShortPrefix(prefix, text) logDebug(std::string(prefix) + (text))
#define logInfoWithText(prefix, text) logInfo(std::string(prefix) + (text))
#define logInfoMessage(message) logInfo(message)
#define logWarningMessage(message) logWarning(message)
#define logErrorDescribing(prefix, error) \
  logError(std::string(prefix) + ::vx::errorDescription(error))
#define logErrorWithError(prefix, error) \
  logError(std::string(prefix) + ::vx::errorDescription(error))
#define logErrorWithTextAndError(prefix, text, error) \
  logError(std::string(prefix) + (text) + ". Error: " + ::vx::errorDescription(error))
#define logWarningDescribing(prefix, error) \
  logWarning(std::string(prefix) + ::vx::errorDescription(error))
#define logWarningWithError(prefix, error) \
  logWarning(std::string(prefix) + ::vx::errorDescription(error))
#define logFailedToPushNetworkConnectionError(error) \
  logWarning("Failed to push network connection error setting: " + ::vx::errorDescription(error))
