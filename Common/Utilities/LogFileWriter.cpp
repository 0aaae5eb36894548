#include "Common/Utilities/LogFileWriter.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/sink.h>

#include <utility>

namespace vx {

LogFileWriter::LogFileWriter(std::vector<spdlog::sink_ptr> sinks, std::size_t capacity)
    : sinks_(std::move(sinks)), capacity_(capacity < 1 ? 1 : capacity) {
  thread_ = std::thread([this] { run(); });
}

LogFileWriter::~LogFileWriter() {
  stop();
}

void LogFileWriter::write(Record record) {
  std::unique_lock lock(mutex_);
  roomFreed_.wait(lock, [this] { return drained_ || queue_.size() < capacity_; });
  if (drained_) {
    // The writer thread has ended (the process is exiting): the line is
    // written here rather than lost.
    lock.unlock();
    deliver(record);
    flushSinks();
    return;
  }
  queue_.push_back(std::move(record));
  lock.unlock();
  recordArrived_.notify_one();
}

void LogFileWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  recordArrived_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LogFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    recordArrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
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
