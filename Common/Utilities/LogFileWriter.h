#pragma once

#include <spdlog/common.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vx {

// Hands log records to the file sinks on a thread of its own, in the order
// they were handed over. The thread sleeps until a record arrives, so an idle
// process never wakes it. The queue is bounded: a burst beyond it makes the
// logging thread wait for room rather than lose lines, but only for as long as
// a writer that keeps up frees room. When the queue has stayed full for the
// stall wait, the file is taken to be stuck (a sleeping disk, a stalled
// network folder): from then on a record that finds the queue full is left
// out at once instead of holding its caller, until the writer has emptied half
// the queue; one record then says how many were left out. stop() (and the
// destructor) writes what is still queued before the thread ends, for as long
// as the stop wait lasts; what is still queued then is counted as left out.
// Records handed over after that are written by the caller itself.
class LogFileWriter {
 public:
  struct Record {
    spdlog::log_clock::time_point time;
    std::size_t threadId = 0;
    spdlog::source_loc source;
    spdlog::level::level_enum level = spdlog::level::info;
    std::string message;
  };

  static constexpr std::chrono::milliseconds kDefaultStallWait{1000};
  static constexpr std::chrono::milliseconds kDefaultStopWait{5000};

  LogFileWriter(std::vector<spdlog::sink_ptr> sinks, std::size_t capacity,
                std::chrono::milliseconds stallWait = kDefaultStallWait,
                std::chrono::milliseconds stopWait = kDefaultStopWait);
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  void write(Record record);
  void stop();

 private:
  void run();
  // Called with mutex_ held; says how many records were left out and starts the count anew.
  Record leftOutRecord(std::size_t threadId);
  void deliver(const Record& record);
  void flushSinks();

  const std::vector<spdlog::sink_ptr> sinks_;
  const std::size_t capacity_;
  const std::chrono::milliseconds stallWait_;
  const std::chrono::milliseconds stopWait_;
  std::mutex mutex_;
  std::condition_variable recordArrived_;
  std::condition_variable roomFreed_;
  std::deque<Record> queue_;
  // Records left out since the last one that found room.
  std::uint64_t leftOut_ = 0;
  // The writer did not free room within the stall wait; no caller waits until
  // half the queue is written.
  bool stalled_ = false;
  // Since when callers have found the queue full, one after the other.
  std::optional<std::chrono::steady_clock::time_point> fullSince_;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point stopDeadline_;
  // Set by the thread once it has written everything queued before stop().
  bool drained_ = false;
  std::thread thread_;
};

}  // namespace vx
