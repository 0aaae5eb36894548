// Settings writes and reads through the service, beside raw SQLite statements
// on the same rows with the same durability (write-ahead log, full
// synchronisation, one commit per write). The domain holds 20 settings, four of
// them sealed. The paired benchmarks run on a worker-pool thread, where the
// service's callers (handlers, background tasks) run, and time both sides there.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <string>

#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Platform/Executors.h"
#include "Platform/SystemLog.h"
#include "bench/OneDomainStore.h"
#include "bench/PairedTimes.h"

namespace {

using vx::bench::plainSettingKey;
using vx::bench::runOnPool;

// Writes made before measuring, so that the write-ahead log has reached its
// steady size (a growing log costs every commit a metadata flush).
constexpr int warmUpWrites = 1500;

std::string valueFor(std::int64_t n) {
  return "value-" + std::to_string(n);
}

std::filesystem::path makeContainer() {
  char pattern[] = "/tmp/bench-settings-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::abort();
  }
  return pattern;
}

Setting plainWrite(std::int64_t n) {
  return vx::bench::plainSetting(plainSettingKey(static_cast<int>(n)), valueFor(n));
}

// A loaded store with one domain and its 20 settings, shared by the service
// benchmarks.
struct StoreSetup {
  StoreSetup() {
    vx::platform::setSystemLog(std::make_shared<vx::bench::QuietLog>());
    auto opened = vx::bench::openOneDomainStore("bench-settings");
    container = opened.container;
    domain = opened.domain;
    runOnPool(vx::Service::saveSettings(domain, vx::bench::settingsOfOneDomain()));
    for (int n = 0; n < warmUpWrites; ++n) {
      save(n);
    }
  }

  void save(std::int64_t n) const { runOnPool(vx::Service::saveSettings(domain, {plainWrite(n)})); }
  ~StoreSetup() { std::filesystem::remove_all(container); }

  std::filesystem::path container;
  Domain domain;
};

StoreSetup& store() {
  static StoreSetup setup;
  return setup;
}

void BM_StoreStepSaveSetting(benchmark::State& state) {
  auto& setup = store();
  std::int64_t n = 0;
  for (auto _ : state) {
    setup.save(n++);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStepSaveSetting)->UseRealTime();

void BM_StoreStepSaveSealedSetting(benchmark::State& state) {
  auto& setup = store();
  std::int64_t n = 0;
  for (auto _ : state) {
    Setting setting;
    setting.set_key(Setting::COOKIES);
    setting.set_value(valueFor(n++));
    runOnPool(vx::Service::saveSettings(setup.domain, {setting}));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStepSaveSealedSetting)->UseRealTime();

void BM_StoreStepReadSettingValues(benchmark::State& state) {
  auto& setup = store();
  for (auto _ : state) {
    benchmark::DoNotOptimize(runOnPool(vx::Service::getSettingValues(setup.domain, true)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStepReadSettingValues)->UseRealTime();

// What the hop to the main queue and back costs alone.
void BM_StoreStepEmpty(benchmark::State& state) {
  store();
  for (auto _ : state) {
    auto nothing = [](vx::platform::DomainModelContext&) {
      return 0;
    };
    benchmark::DoNotOptimize(runOnPool(vx::persistentContainer()->perform(nothing)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStepEmpty)->UseRealTime();

// The row writer's statements on the calling thread, without any hop.
void BM_DirectStoreUpsert(benchmark::State& state) {
  auto& setup = store();
  auto model = vx::persistentContainer();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto write = [&](vx::platform::DomainModelContext& context) {
      vx::Service::writeSettings(vx::Service::getDbDomain(setup.domain.id(), context),
                                 {plainWrite(n++)}, context);
      context.save();
    };
    model->runStep(write);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectStoreUpsert)->UseRealTime();

// The same rows, copied from the service's store, written and read with SQLite alone.
struct RawSetup {
  RawSetup() : container(makeContainer()) {
    sqlite3_open((container / "raw.sqlite").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 R"(CREATE TABLE DbSetting (id INTEGER PRIMARY KEY AUTOINCREMENT, domain INTEGER,
                    "key" INTEGER, "value" TEXT, encrypted INTEGER, override INTEGER,
                    fromDefault INTEGER, fromRmc INTEGER);
                    CREATE UNIQUE INDEX DbSettingDomainKey ON DbSetting (domain, "key");)",
                 nullptr, nullptr, nullptr);
    copyRowsOf(store());
    sqlite3_prepare_v2(db,
                       R"(INSERT INTO DbSetting (domain, "key", "value", encrypted, override,
                          fromDefault, fromRmc) VALUES (1, ?1, ?2, 0, 0, 0, 0)
                          ON CONFLICT (domain, "key") DO UPDATE SET "value" = excluded."value")",
                       -1, &upsert, nullptr);
    sqlite3_prepare_v2(db,
                       R"(SELECT "key", "value", encrypted, override, fromDefault, fromRmc
                          FROM DbSetting WHERE domain = 1 ORDER BY id)",
                       -1, &select, nullptr);
    for (int n = 0; n < warmUpWrites; ++n) {
      save(n);
    }
  }

  void copyRowsOf(const StoreSetup& from) const {
    const auto storeFile = from.container / vx::platform::DomainModel::storeFileName;
    const std::string attach = "ATTACH DATABASE '" + storeFile.string() + "' AS service;";
    sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 R"(INSERT INTO DbSetting (domain, "key", "value", encrypted, override,
                    fromDefault, fromRmc) SELECT 1, "key", "value", encrypted, override,
                    fromDefault, fromRmc FROM service.DbSetting ORDER BY id;
                    DETACH DATABASE service;)",
                 nullptr, nullptr, nullptr);
  }

  // Every column of every row, as the service reads them.
  std::size_t read() const {
    std::size_t touched = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      touched += static_cast<std::size_t>(sqlite3_column_int(select, 0));
      touched += static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
      for (int column = 2; column < 6; ++column) {
        touched += static_cast<std::size_t>(sqlite3_column_int(select, column));
      }
    }
    sqlite3_reset(select);
    return touched;
  }

  bool save(std::int64_t n) const {
    const std::string value = valueFor(n);
    sqlite3_bind_int(upsert, 1, plainSettingKey(static_cast<int>(n)));
    sqlite3_bind_text(upsert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    const bool done = sqlite3_step(upsert) == SQLITE_DONE;
    sqlite3_reset(upsert);
    return done;
  }
  ~RawSetup() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    std::filesystem::remove_all(container);
  }

  std::filesystem::path container;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* select = nullptr;
};

RawSetup& raw() {
  static RawSetup setup;
  return setup;
}

void BM_RawSqliteSaveSetting(benchmark::State& state) {
  auto& setup = raw();
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!setup.save(n++)) {
      state.SkipWithError("insert failed");
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSqliteSaveSetting)->UseRealTime();

void BM_RawSqliteReadSettings(benchmark::State& state) {
  auto& setup = raw();
  for (auto _ : state) {
    benchmark::DoNotOptimize(setup.read());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSqliteReadSettings)->UseRealTime();

using Clock = vx::bench::PairedTimes::Clock;

// Service and raw operations taken in turns on one worker-pool thread, so that
// both see the same disk and the same thread.
void report(benchmark::State& state, const vx::bench::PairedTimes& times, const std::string& what) {
  times.report(state, "store", "raw", what, static_cast<double>(state.iterations()));
}

boost::asio::awaitable<vx::bench::PairedTimes> pairedSaves(benchmark::State& state) {
  auto& setup = store();
  auto& rawSetup = raw();
  vx::bench::PairedTimes times;
  std::int64_t n = 0;
  for (auto _ : state) {
    std::vector<Setting> settings{plainWrite(n)};
    auto save = vx::Service::saveSettings(setup.domain, std::move(settings));
    const auto start = Clock::now();
    co_await std::move(save);
    const auto between = Clock::now();
    rawSetup.save(n++);
    times.addTurn(start, between);
  }
  co_return times;
}

void BM_PairedSaveRatio(benchmark::State& state) {
  report(state, runOnPool(pairedSaves(state)), "writes");
}
BENCHMARK(BM_PairedSaveRatio)->UseRealTime();

// `decrypted` false is the GetSettings handler's read (the whole merged list,
// sealed values as stored); true is the decrypted values view that the login
// and the connector read.
boost::asio::awaitable<vx::bench::PairedTimes> pairedReads(benchmark::State& state,
                                                           bool decrypted) {
  auto& setup = store();
  auto& rawSetup = raw();
  vx::bench::PairedTimes times;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (decrypted) {
      auto read = vx::Service::getSettingValues(setup.domain, true);
      benchmark::DoNotOptimize(co_await std::move(read));
    } else {
      auto read = vx::Service::getSettings(setup.domain, false);
      benchmark::DoNotOptimize(co_await std::move(read));
    }
    const auto between = Clock::now();
    benchmark::DoNotOptimize(rawSetup.read());
    times.addTurn(start, between);
  }
  co_return times;
}

void BM_PairedGetSettingsReadRatio(benchmark::State& state) {
  report(state, runOnPool(pairedReads(state, false)), "reads");
}
BENCHMARK(BM_PairedGetSettingsReadRatio)->UseRealTime();

void BM_PairedDecryptedValuesReadRatio(benchmark::State& state) {
  report(state, runOnPool(pairedReads(state, true)), "reads");
}
BENCHMARK(BM_PairedDecryptedValuesReadRatio)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
