#pragma once

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace vx {

// Writes each record to the day-named file of the record's local date in one folder:
// "yyyy-MM-dd.log", then "yyyy-MM-dd(1).log", "yyyy-MM-dd(2).log" ... once a file has
// reached the maximum size. On the first record and on every change of date it first
// deletes the entries of the folder that belong to none of the kept days.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr std::uint64_t kDefaultMaximumFileSize = 0x1400000;
  static constexpr int kDefaultDaysToKeep = 5;

  explicit LogFileSink(std::filesystem::path directory,
                       std::uint64_t maximumFileSize = kDefaultMaximumFileSize,
                       int daysToKeep = kDefaultDaysToKeep);
  ~LogFileSink() override;
  LogFileSink(const LogFileSink&) = delete;
  LogFileSink& operator=(const LogFileSink&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& record) override;
  void flush_() override;

 private:
  void startDay(const std::string& date, std::chrono::system_clock::time_point time);
  void prune(std::chrono::system_clock::time_point time);
  bool openCurrentFile();
  void closeFile();
  std::uint64_t fileSizeOnDisk() const;
  std::filesystem::path numberedPath(int number) const;

  const std::filesystem::path directory_;
  const std::uint64_t maximumFileSize_;
  const int daysToKeep_;
  std::string currentDate_;
  int fileNumber_ = 0;
  int fd_ = -1;
  // The last record reached the file only in part; its line is still open.
  bool unfinishedLine_ = false;
};

}  // namespace vx
