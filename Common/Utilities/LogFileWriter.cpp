#include "Common/Utilities/LogFileWriter.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>
#include <spdlog/sinks/sink.h>

#include <string>
#include <utility>

namespace vx {

LogFileWriter::LogFileWriter(std::vector<spdlog::sink_ptr> sinks, std::size_t capacity,
                             std::chrono::milliseconds stallWait,
                             std::chrono::milliseconds stopWait)
    : sinks_(std::move(sinks)),
      capacity_(capacity < 1 ? 1 : capacity),
      stallWait_(stallWait),
      stopWait_(stopWait) {
  thread_ = std::thread([this] { run(); });
}

LogFileWriter::~LogFileWriter() {
  stop();
}

void LogFileWriter::write(Record record) {
  std::unique_lock lock(mutex_);
  const auto hasRoom = [this] {
    return drained_ || queue_.size() < capacity_;
  };
  if (stalled_ && queue_.size() * 2 < capacity_) stalled_ = false;
  if (!hasRoom()) {
    // The stall wait counts from the first caller that found the queue full,
    // across callers: a writer that frees one place per slow write keeps the
    // queue full for all of them.
    if (!fullSince_) fullSince_ = std::chrono::steady_clock::now();
    if (stalled_ || !roomFreed_.wait_until(lock, *fullSince_ + stallWait_, hasRoom)) {
      // Every logging thread would otherwise wait for the disk, one after the
      // other, and with them the requests that logged a line.
      stalled_ = true;
      fullSince_.reset();
      ++leftOut_;
      return;
    }
  } else {
    fullSince_.reset();
  }
  if (drained_) {
    // The writer thread has ended (the process is exiting): the line is
    // written here rather than lost.
    lock.unlock();
    deliver(record);
    flushSinks();
    return;
  }
  // May go one beyond the capacity: the count belongs before this record.
  if (leftOut_ > 0) queue_.push_back(leftOutRecord(record.threadId));
  queue_.push_back(std::move(record));
  lock.unlock();
  recordArrived_.notify_one();
}

void LogFileWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    stopDeadline_ = std::chrono::steady_clock::now() + stopWait_;
  }
  recordArrived_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LogFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    recordArrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_ && !queue_.empty() && std::chrono::steady_clock::now() >= stopDeadline_) {
      // A file that still takes its time would hold the process's stop for
      // one slow write per queued record, for minutes or hours.
      leftOut_ += queue_.size();
      queue_.clear();
    }
    if (queue_.empty() && leftOut_ > 0) {
      queue_.push_back(leftOutRecord(spdlog::details::os::thread_id()));
    }
    if (queue_.empty()) {
      drained_ = true;
      break;
    }
    Record record = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    roomFreed_.notify_one();
    deliver(record);
    lock.lock();
  }
  lock.unlock();
  roomFreed_.notify_all();
  flushSinks();
}

LogFileWriter::Record LogFileWriter::leftOutRecord(std::size_t threadId) {
  return {spdlog::log_clock::now(), threadId, spdlog::source_loc{__FILE__, __LINE__, __func__},
          spdlog::level::warn,
          std::to_string(std::exchange(leftOut_, 0)) +
              " log records were left out: the log file did not keep up"};
}

void LogFileWriter::deliver(const Record& record) {
  spdlog::details::log_msg message(record.time, record.source, "file", record.level,
                                   spdlog::string_view_t(record.message));
  message.thread_id = record.threadId;
  for (const auto& sink : sinks_) {
    try {
      if (sink->should_log(message.level)) sink->log(message);
    } catch (...) {
      // One sink's failure neither stops the writer nor the other sinks.
    }
  }
}

void LogFileWriter::flushSinks() {
  for (const auto& sink : sinks_) {
    try {
      sink->flush();
    } catch (...) {
    }
  }
}

}  // namespace vx
