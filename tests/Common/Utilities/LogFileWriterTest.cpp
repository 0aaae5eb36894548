/*
 * Drives LogFileWriter against sinks that keep their messages in memory, and checks which records
 * come out, in what order, and how missing ones are reported. One sink can be shut like a gate, so
 * that a test fills the queue at a known moment; another is merely slow. The second constructor
 * argument sets how many records the queue takes, the third how long a caller waits for room, the
 * fourth how long a stop may last. Tests read a sink through its own lock or after the writer is
 * destroyed.
 */
#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/Utilities/LogFileWriter.h"

namespace {

using vx::LogFileWriter;

// Records the messages it is given; while closed, the writer thread waits in
// it, so that records pile up in the queue.
class RecordingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Uses a mutex of its own, because base_sink keeps its mutex locked while sink_it_ runs; a test
  // can thus read while the writer thread is held.
  std::vector<std::string> messages() {
    std::lock_guard lock(recorded_);
    return messages_;
  }
  void close() {
    std::lock_guard lock(gate_);
    open_ = false;
  }
  void open() {
    {
      std::lock_guard lock(gate_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Waits until the writer thread is held in the sink.
  void waitUntilHeld() {
    // Needs a record written after close(): held_ is set by sink_it_ alone, so without one this
    // wait does not end.
    std::unique_lock lock(gate_);
    heldChanged_.wait(lock, [this] { return held_; });
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& record) override {
    {
      std::unique_lock lock(gate_);
      // Set under gate_ before the wait gives the lock up, so a test that sees held_ knows that
      // the record has left the queue and is in the sink.
      held_ = !open_;
      heldChanged_.notify_all();
      opened_.wait(lock, [this] { return open_; });
    }
    std::lock_guard lock(recorded_);
    // The payload is a view of memory the sink does not own, hence the copy.
    messages_.emplace_back(record.payload.data(), record.payload.size());
  }
  void flush_() override {}

 private:
  std::mutex gate_;
  std::condition_variable opened_;
  std::condition_variable heldChanged_;
  bool open_ = true;
  bool held_ = false;
  std::mutex recorded_;
  std::vector<std::string> messages_;
};

// Only the text varies, so that tests can compare messages alone.
LogFileWriter::Record record(std::string message) {
  return {spdlog::log_clock::now(), 1, spdlog::source_loc{"/src/Sample.cpp", 1, "f"},
          spdlog::level::info, std::move(message)};
}

TEST(LogFileWriterTest, BurstsBeyondTheQueueLoseNothingAndKeepEachThreadsOrder) {
  auto sink = std::make_shared<RecordingSink>();
  constexpr int kThreads = 6;
  constexpr int kRecordsEach = 400;
  {
    // Six threads with 400 records each push 2400 through a queue of 4, so callers have to wait
    // for room over and over.
    LogFileWriter writer({sink}, 4);
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t) {
      loggers.emplace_back([&writer, t] {
        for (int i = 0; i < kRecordsEach; ++i) {
          writer.write(record(std::to_string(t) + ":" + std::to_string(i)));
        }
      });
    }
    // The threads hold a reference to the writer and must end before it does. Its destructor then
    // has to write the rest, as the sink is read right after.
    for (auto& logger : loggers) logger.join();
  }
  const auto messages = sink->messages();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kThreads * kRecordsEach));
  // A missing entry starts at 0, so each thread's first record must be number 0. "3:17" is record
  // 17 of thread 3 and makes 18 the next one expected.
  std::map<int, int> next;
  for (const auto& message : messages) {
    const int thread = std::stoi(message.substr(0, message.find(':')));
    const int index = std::stoi(message.substr(message.find(':') + 1));
    EXPECT_EQ(index, next[thread]) << "thread " << thread << " out of order";
    next[thread] = index + 1;
  }
}

TEST(LogFileWriterTest, StopWritesWhatIsQueuedAndLaterRecordsStillReachTheSink) {
  auto sink = std::make_shared<RecordingSink>();
  LogFileWriter writer({sink}, 8);
  sink->close();
  writer.write(record("first"));
  // Once "first" is in the sink it takes no place in the queue, so exactly eight more records fit
  // without a wait.
  sink->waitUntilHeld();
  for (int i = 0; i < 8; ++i) writer.write(record("queued " + std::to_string(i)));
  // The queue is full: this one waits for room until the writer goes on.
  std::thread blocked([&writer] { writer.write(record("waited for room")); });
  // Stopping needs a thread of its own: the sink is still closed, and this thread has to open it.
  std::thread stopping([&writer] { writer.stop(); });
  sink->open();
  stopping.join();
  blocked.join();
  writer.write(record("after stop"));

  std::vector<std::string> expected{"first"};
  for (int i = 0; i < 8; ++i) expected.push_back("queued " + std::to_string(i));
  expected.push_back("waited for room");
  expected.push_back("after stop");
  EXPECT_EQ(sink->messages(), expected);
}

TEST(LogFileWriterTest, AStuckFileLeavesRecordsOutInsteadOfHoldingTheLoggersAndSaysHowMany) {
  auto sink = std::make_shared<RecordingSink>();
  LogFileWriter writer({sink}, 4, std::chrono::milliseconds(20));
  sink->close();
  writer.write(record("first"));
  sink->waitUntilHeld();
  for (int i = 0; i < 4; ++i) writer.write(record("queued " + std::to_string(i)));
  // While the file stays stuck, the loggers go on: the first after one stall
  // wait, the others at once. A writer that makes them wait for the file never
  // returns here until the sink opens.
  auto loggers = std::async(std::launch::async, [&writer] {
    for (int i = 0; i < 50; ++i) writer.write(record("left out " + std::to_string(i)));
  });
  // The time limit turns a writer that blocks its callers into a failed test instead of one that
  // hangs.
  const bool returned = loggers.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Opened before the assertion, since a failed one leaves the test, and loggers still stuck
  // behind the closed sink could not finish.
  sink->open();
  loggers.wait();
  ASSERT_TRUE(returned) << "the loggers waited for the stuck file";
  while (sink->messages().size() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // All five earlier records are in the sink by now, so this one finds room and does not raise the
  // count of 50.
  writer.write(record("after"));
  writer.stop();

  std::vector<std::string> expected{"first"};
  for (int i = 0; i < 4; ++i) expected.push_back("queued " + std::to_string(i));
  expected.push_back("50 log records were left out: the log file did not keep up");
  expected.push_back("after");
  EXPECT_EQ(sink->messages(), expected);
}

// Frees one place of the queue per slow write, as a disk that takes its time
// over each record does.
class SlowSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> messages() {
    std::lock_guard lock(recorded_);
    return messages_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& record) override {
    // Sleeps before taking the lock, so that messages() is not held up by a slow write.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(recorded_);
    messages_.emplace_back(record.payload.data(), record.payload.size());
  }
  void flush_() override {}

 private:
  std::mutex recorded_;
  std::vector<std::string> messages_;
};

TEST(LogFileWriterTest, AFileThatKeepsTheQueueFullLeavesRecordsOutAndStopCountsThem) {
  auto sink = std::make_shared<SlowSink>();
  constexpr int kRecords = 200;
  {
    // Each caller alone finds room within the stall wait; together they would
    // wait for every one of the slow writes.
    LogFileWriter writer({sink}, 4, std::chrono::milliseconds(50));
    for (int i = 0; i < kRecords; ++i) writer.write(record(std::to_string(i)));
  }
  int kept = 0;
  int leftOut = 0;
  int next = 0;
  for (const auto& message : sink->messages()) {
    // A count line starts with its number: in "37 log records were left out" the text is found at
    // 2, and the two characters before it give 37. Several such lines add up.
    if (const auto at = message.find(" log records were left out"); at != std::string::npos) {
      leftOut += std::stoi(message.substr(0, at));
      continue;
    }
    const int index = std::stoi(message);
    // Gaps are allowed, steps back are not: after 12 may come 40, but not 11.
    EXPECT_GE(index, next) << "out of order";
    next = index + 1;
    ++kept;
  }
  EXPECT_GT(leftOut, 0);
  EXPECT_EQ(kept + leftOut, kRecords);
}

TEST(LogFileWriterTest, AStopThatOutlastsItsWaitCountsTheRecordsStillQueuedAsLeftOut) {
  auto sink = std::make_shared<SlowSink>();
  constexpr int kRecords = 200;
  // No wait at all: the stop ends after the record being written, where
  // writing all that is queued would take two seconds.
  LogFileWriter writer({sink}, kRecords, LogFileWriter::kDefaultStallWait,
                       std::chrono::milliseconds(0));
  // The queue has room for all 200 records, so none is left out here and the whole count stems
  // from the stop.
  for (int i = 0; i < kRecords; ++i) writer.write(record(std::to_string(i)));
  writer.stop();
  writer.write(record("after stop"));

  const auto messages = sink->messages();
  ASSERT_GE(messages.size(), 2u);
  ASSERT_LT(messages.size(), 10u) << "the stop waited for the queued records";
  // "after stop" comes last, so the count line is the one before it.
  const auto& count = messages[messages.size() - 2];
  const auto at = count.find(" log records were left out: the log file did not keep up");
  ASSERT_NE(at, std::string::npos) << count;
  // All messages but the last two are records that were written. With three messages one was
  // written, so the count must be 199: 199 + 3 - 2 = 200.
  EXPECT_EQ(std::stoi(count.substr(0, at)) + static_cast<int>(messages.size()) - 2, kRecords);
  EXPECT_EQ(messages.back(), "after stop");
}

TEST(LogFileWriterTest, RecordsKeepTheirTimeSourceLevelAndThread) {
  struct Seen {
    spdlog::log_clock::time_point time;
    std::size_t threadId;
    int line;
    spdlog::level::level_enum level;
  };
  class FieldSink final : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<Seen> seen;

   protected:
    void sink_it_(const spdlog::details::log_msg& m) override {
      seen.push_back({m.time, m.thread_id, m.source.line, m.level});
    }
    void flush_() override {}
  };
  auto sink = std::make_shared<FieldSink>();
  // Thirty hours back, so that a writer using its own clock at the time of writing would be
  // noticed.
  const auto time = spdlog::log_clock::now() - std::chrono::hours(30);
  {
    LogFileWriter writer({sink}, 2);
    writer.write({time, 4242, spdlog::source_loc{"/src/A.cpp", 77, "g"}, spdlog::level::warn, "x"});
  }
  // The vector has no lock for readers; it is read only once the writer is gone.
  ASSERT_EQ(sink->seen.size(), 1u);
  EXPECT_EQ(sink->seen[0].time, time);
  EXPECT_EQ(sink->seen[0].threadId, 4242u);
  EXPECT_EQ(sink->seen[0].line, 77);
  EXPECT_EQ(sink->seen[0].level, spdlog::level::warn);
}

}  // namespace
