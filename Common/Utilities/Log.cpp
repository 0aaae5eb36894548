#include "Common/Utilities/Log.h"

#include <spdlog/details/os.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/Utilities/FatalStop.h"
#include "Common/Utilities/LogFileSink.h"
#include "Common/Utilities/LogFileWriter.h"
#include "Common/Utilities/Utf8CodePoint.h"
#include "Platform/Container.h"
#include "Platform/SystemLog.h"

namespace vx {

namespace detail {
std::atomic<std::uint8_t> minimumLogSeverityByte{static_cast<std::uint8_t>(LogLevel::verbose)};
}  // namespace detail

namespace {

// Records waiting for the file writer; a burst beyond it waits for the writer
// rather than losing lines.
constexpr std::size_t kFileQueueCapacity = 1024;

// Read by every statement on every thread, written by the set-up and the LOG_LEVEL setter.
std::atomic<bool> systemLogsOn{true};

struct LogConfiguration {
  std::filesystem::path directory;
  std::uint64_t maximumFileSize = LogFileSink::kDefaultMaximumFileSize;
  int daysToKeep = LogFileSink::kDefaultDaysToKeep;
};

// Guarded by logLock(): the configurations and the file channel made from them.
struct FileSide {
  std::vector<LogConfiguration> configurations;
  std::unique_ptr<LogFileWriter> fileWriter;
};

// Kept for the life of the process: lines may be logged from any thread until exit.
std::mutex& logLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

FileSide& fileSide() {
  static auto* side = new FileSide;
  return *side;
}

// The writer that writes what is still queued when the process exits, under
// a lock of its own: the process may exit while logLock() is held (a set-up
// that finds no container stops it). The file side itself stays, for lines
// logged by other threads until the end.
struct ExitStop {
  std::mutex mutex;
  LogFileWriter* writer = nullptr;
};

ExitStop& exitStop() {
  static auto* stop = new ExitStop;
  return *stop;
}

void stopFileWriterAtExit() {
  auto& stop = exitStop();
  std::lock_guard lock(stop.mutex);
  if (stop.writer != nullptr) stop.writer->stop();
}

// Called with logLock() held; the writer it replaces writes what it holds first.
void replaceFileWriter(FileSide& side, std::unique_ptr<LogFileWriter> writer) {
  std::unique_ptr<LogFileWriter> replaced;
  {
    auto& stop = exitStop();
    std::lock_guard lock(stop.mutex);
    replaced = std::exchange(side.fileWriter, std::move(writer));
    stop.writer = side.fileWriter.get();
  }
}

platform::SystemLogType systemLogType(LogLevel level) {
  switch (level) {
    case LogLevel::verbose:
    case LogLevel::debug:
      return platform::SystemLogType::debug;
    case LogLevel::info:
      return platform::SystemLogType::info;
    case LogLevel::warning:
    case LogLevel::error:
      break;
  }
  return platform::SystemLogType::error;
}

spdlog::level::level_enum fileLevel(LogLevel level) {
  switch (level) {
    case LogLevel::verbose:
      return spdlog::level::trace;
    case LogLevel::debug:
      return spdlog::level::debug;
    case LogLevel::info:
      return spdlog::level::info;
    case LogLevel::warning:
      return spdlog::level::warn;
    case LogLevel::error:
      break;
  }
  return spdlog::level::err;
}

void writeSystemLog(platform::SystemLogType type, std::string_view message) {
  if (!systemLogsOn.load(std::memory_order_relaxed)) return;
  platform::systemLog()->write(type, message);
}

std::unique_ptr<LogFileWriter> makeFileWriter(const std::vector<LogConfiguration>& configurations) {
  if (configurations.empty()) return nullptr;
  static const bool stopsAtExit = std::atexit(stopFileWriterAtExit) == 0;
  (void)stopsAtExit;
  std::vector<spdlog::sink_ptr> sinks;
  for (const auto& configuration : configurations) {
    sinks.push_back(std::make_shared<LogFileSink>(
        configuration.directory, configuration.maximumFileSize, configuration.daysToKeep));
  }
  return std::make_unique<LogFileWriter>(std::move(sinks), kFileQueueCapacity);
}

bool createLogFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error && std::filesystem::is_directory(folder, error);
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::verbose:
      return "Verbose";
    case LogLevel::debug:
      return "Debug";
    case LogLevel::info:
      return "Info";
    case LogLevel::warning:
      return "Warning";
    case LogLevel::error:
      return "Error";
  }
  return "Error";
}

LogLevel minimumLogSeverity() {
  return static_cast<LogLevel>(detail::minimumLogSeverityByte.load(std::memory_order_relaxed));
}

void setMinimumLogSeverity(LogLevel level) {
  detail::minimumLogSeverityByte.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
}

bool systemLogsEnabled() {
  return systemLogsOn.load(std::memory_order_relaxed);
}

LogLevel logLevelForSetting(const std::optional<std::string>& value) {
  if (value == "trace") return LogLevel::verbose;
  if (value == "debug") return LogLevel::debug;
  return LogLevel::info;
}

std::filesystem::path logFolderIn(const std::filesystem::path& container,
                                  const std::string& callerFolderName) {
  return container / "Logs" / callerFolderName;
}

std::filesystem::path logFolderURL(const std::string& callerFolderName, bool isESClient) {
  if (isESClient) return "/Library/Logs/Vaultrix/Vaultrix Desktop/ESClient";
  const auto container = platform::accessAppGroupContainer();
  if (!container.directory) {
    const std::string noContainer = "Could not get app group container URL";
    writeSystemLog(platform::SystemLogType::error, noContainer);
    // The second line tells the person who starts the process what to mend.
    fatalStop(noContainer + "\n" + container.failure);
  }
  return logFolderIn(*container.directory, callerFolderName);
}

namespace {

// Sets the file side up, with logLock() held; false when it already was.
bool setUpFileSide(bool unitTestMode, bool enableSystemLogs, const std::string& callerFolderName,
                   bool isESClient) {
  auto& side = fileSide();
  if (!side.configurations.empty()) return false;
  setMinimumLogSeverity(LogLevel::verbose);
  systemLogsOn.store(enableSystemLogs, std::memory_order_relaxed);
  if (!unitTestMode) {
    LogConfiguration configuration{logFolderURL(callerFolderName, isESClient)};
    if (createLogFolder(configuration.directory)) {
      side.configurations.push_back(std::move(configuration));
    } else {
      writeSystemLog(platform::SystemLogType::error,
                     "Unable to access the Log folder - logging only with osLog");
    }
  }
  replaceFileWriter(side, makeFileWriter(side.configurations));
  return true;
}

}  // namespace

void initConfigs(bool unitTestMode, bool enableSystemLogs, const std::string& callerFolderName,
                 bool isESClient) {
  {
    std::lock_guard lock(logLock());
    if (!setUpFileSide(unitTestMode, enableSystemLogs, callerFolderName, isESClient)) return;
  }
  logInfo(callerFolderName + " Logger Enabled.");
}

void writeOutQueuedLogLines() {
  stopFileWriterAtExit();
}

void resetLogConfigs() {
  {
    // In one hold of the lock: a line that another thread logs meanwhile
    // waits for it and reaches the new files, instead of finding none.
    std::lock_guard lock(logLock());
    auto& side = fileSide();
    replaceFileWriter(side, nullptr);
    side.configurations.clear();
    setUpFileSide(false, true, backendCallerFolderName, false);
  }
  logInfo(std::string(backendCallerFolderName) + " Logger Enabled.");
}

std::string delayMessage(std::uint64_t nanoseconds) {
  return "Delay " + std::to_string(nanoseconds / 1'000'000'000ULL) + ".0";
}

std::string errorDescription(const std::exception& error) {
  return error.what();
}

std::string errorDescription(const std::error_code& error) {
  return error.message();
}

std::string errorDescription(const std::exception_ptr& error) {
  if (!error) return "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
    return "unknown error";
  }
}

namespace {

// Many records quote what a server sent: a reply that was not the expected
// XML, a server's message. The log folder keeps every file of the last five
// days, so a server that answers the start-up's status call every 10 seconds
// with a large reply would otherwise fill the disk with copies of it. A longer
// record is cut at a character boundary and says how much was left out.
constexpr std::size_t kMaximumMessageBytes = 16 * 1024;

std::string bounded(std::string message) {
  if (message.size() <= kMaximumMessageBytes) return message;
  const std::size_t end = Utf8CodePoint::boundaryAtOrBefore(message, kMaximumMessageBytes);
  const std::size_t leftOut = message.size() - end;
  message.resize(end);
  message += "\u2026 (" + std::to_string(leftOut) + " more bytes)";
  return message;
}

}  // namespace

namespace detail {

void writeLog(LogLevel level, std::string message, const char* function, const char* file,
              int line) noexcept {
  try {
    message = bounded(std::move(message));
    writeSystemLog(systemLogType(level), message);
    std::lock_guard lock(logLock());
    if (const auto& writer = fileSide().fileWriter) {
      writer->write({spdlog::log_clock::now(), spdlog::details::os::thread_id(),
                     spdlog::source_loc{file, line, function}, fileLevel(level),
                     std::move(message)});
    }
  } catch (...) {
    // A log statement never fails its caller.
  }
}

}  // namespace detail
}  // namespace vx
