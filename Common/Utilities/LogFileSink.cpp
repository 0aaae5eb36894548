#include "Common/Utilities/LogFileSink.h"

#include <fcntl.h>
#include <spdlog/details/log_msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "Common/Utilities/LogLineFormat.h"
#include "Platform/FileContents.h"

namespace vx {

namespace {

LogLevel levelOf(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return LogLevel::verbose;
    case spdlog::level::debug:
      return LogLevel::debug;
    case spdlog::level::info:
      return LogLevel::info;
    case spdlog::level::warn:
      return LogLevel::warning;
    default:
      return LogLevel::error;
  }
}

std::uint64_t sizeOf(const std::filesystem::path& path, bool& exists) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  exists = !error;
  return error ? 0 : size;
}

// False for a file that an earlier run left in the middle of a record.
bool endsWithNewline(int fd, off_t size) {
  char last = '\n';
  if (::pread(fd, &last, 1, size - 1) != 1) last = '\n';
  return last == '\n';
}

}  // namespace

LogFileSink::LogFileSink(std::filesystem::path directory, std::uint64_t maximumFileSize,
                         int daysToKeep)
    : directory_(std::move(directory)),
      maximumFileSize_(maximumFileSize),
      daysToKeep_(daysToKeep < 1 ? 1 : daysToKeep) {}

LogFileSink::~LogFileSink() {
  closeFile();
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& record) {
  const std::string date = localDateText(record.time);
  if (date != currentDate_) startDay(date, record.time);
  // A file is full by what it holds, not by what this process wrote into it:
  // other backends on the container append to the same file.
  if (fd_ >= 0 && fileSizeOnDisk() >= maximumFileSize_) {
    closeFile();
    ++fileNumber_;
  }
  if (fd_ < 0 && !openCurrentFile()) return;

  const std::string line = formatLogLine(
      record.time, levelOf(record.level), record.thread_id,
      record.source.filename == nullptr ? "" : record.source.filename, record.source.line,
      std::string_view(record.payload.data(), record.payload.size()));
  // Written straight to the descriptor, not through a stdio buffer, so the
  // sink knows how much of a record reached the file: when the disk had room
  // for only part of it, the next record first ends that line instead of
  // running on from it.
  if (unfinishedLine_) {
    // No room even for the end of that line: this record is lost.
    if (platform::writeFully(fd_, "\n") != 1) return;
    unfinishedLine_ = false;
  }
  const std::size_t written = platform::writeFully(fd_, line);
  unfinishedLine_ = written > 0 && written != line.size();
}

void LogFileSink::flush_() {}

void LogFileSink::startDay(const std::string& date, std::chrono::system_clock::time_point time) {
  closeFile();
  currentDate_ = date;
  fileNumber_ = 0;
  prune(time);
}

void LogFileSink::prune(std::chrono::system_clock::time_point time) {
  std::vector<std::string> keptDates;
  for (int offset = 0; offset < daysToKeep_; ++offset) {
    keptDates.push_back(localDateText(time, -offset));
  }
  std::error_code error;
  std::filesystem::directory_iterator entries(directory_, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    bool kept = false;
    for (const auto& date : keptDates) {
      if (name.find(date) != std::string::npos) kept = true;
    }
    // Not recursive: a folder with content that someone put here stays.
    if (!kept) std::filesystem::remove(entry.path(), error);
  }
}

bool LogFileSink::openCurrentFile() {
  for (;; ++fileNumber_) {
    bool exists = false;
    const auto path = numberedPath(fileNumber_);
    const auto size = sizeOf(path, exists);
    if (exists && size >= maximumFileSize_) continue;
    // Without waiting: a named pipe in the file's place would hold this record,
    // and every thread that logs after it, until something read from the pipe.
    // Readable too, so that the file's last byte is read through this same
    // descriptor: a process short of descriptors may not get a second one, and
    // the next record would then run on from a cut line.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    // A pipe without a reader, or a folder: the name is taken, as by a full file.
    if (fd < 0 && (errno == ENXIO || errno == EISDIR)) continue;
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      continue;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    fd_ = fd;
    unfinishedLine_ = info.st_size > 0 && !endsWithNewline(fd, info.st_size);
    return true;
  }
}

std::uint64_t LogFileSink::fileSizeOnDisk() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

void LogFileSink::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unfinishedLine_ = false;
}

std::filesystem::path LogFileSink::numberedPath(int number) const {
  if (number == 0) return directory_ / (currentDate_ + ".log");
  return directory_ / (currentDate_ + "(" + std::to_string(number) + ").log");
}

}  // namespace vx
