#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Platform/DbDomainSettings.h"
#include "Platform/DomainModelContext.h"
#include "Platform/DomainModelError.h"
#include "Platform/DomainModelGeneration.h"
#include "Platform/DomainModelObjectID.h"
#include "Platform/DomainModelReaders.h"
#include "Platform/DomainSettingsCache.h"
#include "Platform/Executors.h"
#include "Platform/SqliteDatabase.h"

namespace vx::platform {

// The local store "DomainModel": domains, their settings and their conflicts
// in one SQLite file. Every change is a store step on the main queue through
// `perform`; a read that changes nothing may instead run on the calling thread
// through `read`. Each commit is durable before `save` returns (write-ahead
// log, full synchronisation), so a process killed at any moment keeps every
// saved change and never half of one.
class DomainModel : public std::enable_shared_from_this<DomainModel> {
 public:
  static constexpr std::string_view storeFileName = "DomainModel.sqlite";
  static constexpr std::string_view domainEntity = "DbDomain";
  static constexpr std::string_view settingEntity = "DbSetting";
  static constexpr std::string_view conflictEntity = "DbConflict";

  // Who may write the store file. Kept rows must give way to the commits of
  // other connections only where there can be any: asking the file for its
  // version costs each read a good part of its time.
  enum class Writers {
    // This model alone (the single-instance lock keeps every other backend off
    // the file).
    thisModel,
    // Any connection, of this process or another (test instances share their
    // container's store).
    anyConnection,
  };

  // Opens the store file, creating it (and its folder, private to the user)
  // when missing. A file that is not a sound store of this model fails with
  // SqliteError or DomainModelError and is left as it was; so do a folder and
  // a store file that are not writable. Each failure names the store file (and
  // the folder when the folder is at fault).
  static std::shared_ptr<DomainModel> load(const std::filesystem::path& storeFile,
                                           Writers writers = Writers::anyConnection);

  DomainModel(const DomainModel&) = delete;
  DomainModel& operator=(const DomainModel&) = delete;

  const std::filesystem::path& storeFile() const { return storeFile_; }
  // The identifier of this store file, made when the file was created.
  const std::string& storeUUID() const { return storeUUID_; }

  // "x-coredata://<store uuid>/<entity>/p<row>": the text that names a record
  // everywhere outside the store.
  std::string uriRepresentation(std::string_view entity, std::int64_t rowId) const;
  // The record a URI names, when it is a URI of a record of this store.
  std::optional<DomainModelObjectID> managedObjectID(std::string_view uri) const;

  // Runs `step(context)` as one store step on the main queue and hands its
  // result or its exception to the awaiting task. Changes the step did not
  // save are rolled back when it ends.
  template <class F>
  boost::asio::awaitable<std::invoke_result_t<F&, DomainModelContext&>> perform(F step) {
    auto self = shared_from_this();
    auto body = [self, step = std::move(step)]() mutable {
      return self->runStep(step);
    };
    auto onQueue = onMainQueue(std::move(body));
    co_return co_await std::move(onQueue);
  }

  // Runs a step on the calling thread; for callers already on the main queue.
  // Fails with DomainModelError "The local store is closed" after close(), and
  // when it would begin after the deadline of refuseStepsAfter().
  template <class F>
  std::invoke_result_t<F&, DomainModelContext&> runStep(F&& step) {
    if (!context_ || refusesSteps()) throw DomainModelError("The local store is closed");
    StepMark mark(generation_, *context_);
    RollbackUnsaved guard{*context_};
    return step(*context_);
  }

  // Runs `step(context)` on the calling thread on a read-only connection, in
  // one read transaction: it sees every step saved before it began, as one
  // step on the main queue would, and nothing of a step still running. It
  // never waits for the main queue. A change it tries fails with SqliteError.
  // Fails with DomainModelError "The local store is closed" after close().
  template <class F>
  std::invoke_result_t<F&, DomainModelContext&> read(F&& step) {
    auto lease = readers_.lease();
    DomainModelContext& context = lease.context();
    context.beginRead();
    RollbackUnsaved guard{context};
    return step(context);
  }

  // A domain record and its settings rows as one `read` finds them; nothing
  // when there is no such record. The rows are kept in memory: until a step
  // saves something, or another connection to the file (another test instance
  // on the same container) commits, the next read of the same record answers
  // from memory, so it too sees every change saved before it began and nothing
  // of one still running. Thread-safe.
  std::shared_ptr<const DbDomainSettings> readDomainSettings(std::int64_t domainRowId);

  // Ends the connections to the store file, so that everything saved is in the
  // file itself when the process stops. Runs on the main queue, between steps;
  // waits for the reads in progress on other threads.
  void close();

  // For an orderly stop whose close is queued behind steps that a slow disk
  // would take minutes over: a step that would begin after `deadline` fails as
  // on a closed store, so that the close comes within that bound. Reads are
  // not affected. Any thread.
  void refuseStepsAfter(std::chrono::steady_clock::time_point deadline);

 private:
  // Whether refuseStepsAfter()'s deadline has passed.
  bool refusesSteps() const;

  struct RollbackUnsaved {
    DomainModelContext& context;
    ~RollbackUnsaved() { context.rollback(); }
  };
  // Ends after the rollback, so a reader that finds the step over finds it in the file.
  class StepMark {
   public:
    StepMark(DomainModelGeneration& generation, const DomainModelContext& context)
        : generation_(generation), context_(context), savesBefore_(context.saves()) {
      generation_.stepBegan();
    }
    ~StepMark() { generation_.stepEnded(context_.saves() != savesBefore_); }
    StepMark(const StepMark&) = delete;
    StepMark& operator=(const StepMark&) = delete;

   private:
    DomainModelGeneration& generation_;
    const DomainModelContext& context_;
    std::uint64_t savesBefore_;
  };

  DomainModel(std::filesystem::path storeFile, std::unique_ptr<SqliteDatabase> database,
              std::string storeUUID, Writers writers);
  static std::shared_ptr<DomainModel> open(const std::filesystem::path& storeFile, Writers writers);
  // Moves on whenever a connection other than the watch connection (this
  // store's own writer included) has committed since the last look; none once
  // closed. Always 0 for the file's only writer.
  std::optional<std::uint64_t> fileVersion();

  std::filesystem::path storeFile_;
  std::unique_ptr<SqliteDatabase> database_;
  std::string storeUUID_;
  // Absent once closed; its statements end before the connection does.
  std::optional<DomainModelContext> context_;
  DomainModelGeneration generation_;
  // Of refuseStepsAfter(), as steady-clock ticks; none while the store runs.
  std::atomic<std::chrono::steady_clock::rep> refuseStepsAfter_{
      std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
  DomainSettingsCache keptSettings_;
  // A read-only connection that only ever asks for the file's version, one
  // caller at a time: its answers are comparable with each other only. None
  // when this model is the file's only writer.
  std::mutex watchMutex_;
  // Set once, before any read.
  bool watchesFile_ = false;
  std::unique_ptr<SqliteDatabase> watch_;
  std::optional<SqliteStatement> dataVersion_;
  // Declared last, so that the readers end before the writer's connection.
  DomainModelReaders readers_;
};

}  // namespace vx::platform
