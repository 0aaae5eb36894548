#pragma once

#include <spdlog/common.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx {

// Hands log records to the file sinks on a thread of its own, in the order
// they were handed over. The thread sleeps until a record arrives, so an idle
// process never wakes it. The queue is bounded: a burst beyond it makes the
// logging thread wait for room rather than lose lines. stop() (and the
// destructor) writes what is still queued before the thread ends; records
// handed over after that are written by the caller itself.
class LogFileWriter {
 public:
  struct Record {
    spdlog::log_clock::time_point time;
    std::size_t threadId = 0;
    spdlog::source_loc source;
    spdlog::level::level_enum level = spdlog::level::info;
    std::string message;
  };

  LogFileWriter(std::vector<spdlog::sink_ptr> sinks, std::size_t capacity);
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  void write(Record record);
  void stop();

 private:
  void run();
  void deliver(const Record& record);
  void flushSinks();

  const std::vector<spdlog::sink_ptr> sinks_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable recordArrived_;
  std::condition_variable roomFreed_;
  std::deque<Record> queue_;
  bool stopping_ = false;
  // Set by the thread once it has written everything queued before stop().
  bool drained_ = false;
  std::thread thread_;
};

}  // namespace vx
