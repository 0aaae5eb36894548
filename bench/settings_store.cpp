// Settings writes and reads per second through the store steps of the service,
// beside raw SQLite statements on the same rows with the same durability
// (write-ahead log, full synchronisation, one commit per write).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <filesystem>
#include <string>

#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Platform/Executors.h"
#include "Platform/SystemLog.h"
#include "bench/OneDomainStore.h"

namespace {

using vx::bench::plainSetting;
using vx::bench::runOnPool;

constexpr int keyCount = 20;
// Writes made before measuring, so that the write-ahead log has reached its
// steady size (a growing log costs every commit a metadata flush).
constexpr int warmUpWrites = 1500;

Setting::SettingKey plainKey(int n) {
  // Keys 40 to 59: none is sealed, none computed on read.
  return static_cast<Setting::SettingKey>(40 + n % keyCount);
}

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

// A loaded store with one domain, shared by the store-step benchmarks.
struct StoreSetup {
  StoreSetup() {
    vx::platform::setSystemLog(std::make_shared<vx::bench::QuietLog>());
    auto opened = vx::bench::openOneDomainStore("bench-settings");
    container = opened.container;
    domain = opened.domain;
    for (int n = 0; n < warmUpWrites; ++n) {
      save(n);
    }
  }

  void save(std::int64_t n) const {
    Setting setting;
    setting.set_key(plainKey(static_cast<int>(n)));
    setting.set_value(valueFor(n));
    runOnPool(vx::Service::saveSettings(domain, {setting}));
  }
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
      Setting setting;
      setting.set_key(plainKey(static_cast<int>(n)));
      setting.set_value(valueFor(n++));
      vx::Service::writeSettings(vx::Service::getDbDomain(setup.domain.id(), context), {setting},
                                 context);
      context.save();
    };
    model->runStep(write);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectStoreUpsert)->UseRealTime();

// The same rows written and read with SQLite alone.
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

  std::size_t read() const {
    std::size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
    }
    sqlite3_reset(select);
    return bytes;
  }

  bool save(std::int64_t n) const {
    const std::string value = valueFor(n);
    sqlite3_bind_int(upsert, 1, plainKey(static_cast<int>(n)));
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

// Store-step and raw writes taken in turns, so that both see the same disk;
// the ratio of their rates is the figure (1 means the store adds nothing).
void BM_PairedSaveRatio(benchmark::State& state) {
  auto& setup = store();
  auto& rawSetup = raw();
  using Clock = std::chrono::steady_clock;
  Clock::duration storeTime{};
  Clock::duration rawTime{};
  std::int64_t n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    setup.save(n);
    const auto between = Clock::now();
    rawSetup.save(n++);
    rawTime += Clock::now() - between;
    storeTime += between - start;
  }
  const auto perSecond = [&](Clock::duration total) {
    return static_cast<double>(state.iterations()) / std::chrono::duration<double>(total).count();
  };
  state.counters["store_writes_per_second"] = perSecond(storeTime);
  state.counters["raw_writes_per_second"] = perSecond(rawTime);
  state.counters["store_to_raw_ratio"] = perSecond(storeTime) / perSecond(rawTime);
}
BENCHMARK(BM_PairedSaveRatio)->UseRealTime();

// The same for reads of the domain's settings.
void BM_PairedReadRatio(benchmark::State& state) {
  auto& setup = store();
  auto& rawSetup = raw();
  using Clock = std::chrono::steady_clock;
  Clock::duration storeTime{};
  Clock::duration rawTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(runOnPool(vx::Service::getSettingValues(setup.domain, true)));
    const auto between = Clock::now();
    benchmark::DoNotOptimize(rawSetup.read());
    rawTime += Clock::now() - between;
    storeTime += between - start;
  }
  const auto perSecond = [&](Clock::duration total) {
    return static_cast<double>(state.iterations()) / std::chrono::duration<double>(total).count();
  };
  state.counters["store_reads_per_second"] = perSecond(storeTime);
  state.counters["raw_reads_per_second"] = perSecond(rawTime);
  state.counters["store_to_raw_ratio"] = perSecond(storeTime) / perSecond(rawTime);
}
BENCHMARK(BM_PairedReadRatio)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
