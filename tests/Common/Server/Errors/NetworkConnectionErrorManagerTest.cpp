/*
 * Checks the state machine that keeps one current connection error per domain and publishes it
 * through a callback when it changes. Reports go in through coroutines that the helpers run to
 * completion, so a test can read the state and the recorded writes right afterwards. The registry
 * at the end hands out managers by domain and binds each to the callback given at its creation.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>

#include "Common/Server/Errors/NetworkConnectionErrorManager.h"
#include "Common/Server/Errors/NetworkErrorManagerRegistry.h"
#include "tests/fixtures/RunAwaitable.h"

namespace vx {
namespace {

using Kind = Setting::NetworkConnectionErrorType;

// Records what the manager publishes, as the settings store would keep it.
struct RecordingSettings {
  // Guards the list and the flag in the callback, which the concurrent test may reach from several
  // threads.
  std::mutex mutex;
  // Holds the numeric value of each published kind in order, so "3" stands for NetworkError and
  // "0" for NoError.
  std::vector<std::string> written;
  bool failing = false;

  // The callback captures this object by pointer, so the settings must outlive every manager that
  // holds it.
  NetworkConnectionErrorManager::OnPush onPush() {
    return [this](Kind kind) -> boost::asio::awaitable<void> {
      std::lock_guard lock(mutex);
      if (failing) throw std::runtime_error("store is read-only");
      written.push_back(std::to_string(static_cast<int>(kind)));
      co_return;
    };
  }
};

Domain domainNamed(const std::string& id) {
  Domain domain;
  domain.set_id(id);
  return domain;
}

void setError(NetworkConnectionErrorManager& manager, Kind kind) {
  testing::runAwaitable<int>([&]() -> boost::asio::awaitable<int> {
    co_await manager.setError(kind);
    co_return 0;
  });
}

void forceClear(NetworkConnectionErrorManager& manager) {
  testing::runAwaitable<int>([&]() -> boost::asio::awaitable<int> {
    co_await manager.forceClear();
    co_return 0;
  });
}

// The order gives the row and column numbers of the transition table below and must match it.
const Kind kKinds[] = {Setting::NoError, Setting::SessionError, Setting::WSError,
                       Setting::NetworkError, Setting::Unknown};

TEST(NetworkConnectionErrorManagerTest, PriorityDecidesEveryTransition) {
  // Rows: current kind; columns: reported kind; the kind that stays.
  const Kind N = Setting::NoError, S = Setting::SessionError, W = Setting::WSError,
             E = Setting::NetworkError, U = Setting::Unknown;
  // Reading the table: from SessionError a report of WSError changes nothing, while from WSError a
  // report of SessionError takes over. NoError clears SessionError and NetworkError but not
  // WSError, whose row starts with W. Unknown gives way to whatever is reported, just as NoError
  // does.
  const Kind expected[5][5] = {
      {N, S, W, E, U}, {N, S, S, E, S}, {W, S, W, E, W}, {N, E, E, E, E}, {N, S, W, E, U},
  };
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      RecordingSettings settings;
      NetworkConnectionErrorManager manager(domainNamed("d"), settings.onPush());
      // A new manager starts at NoError, so the first row needs no preparing report.
      if (kKinds[row] != Setting::NoError) setError(manager, kKinds[row]);
      // Counted after the preparation, so its own write isn't mistaken for one caused by the
      // tested transition.
      std::size_t before = settings.written.size();
      setError(manager, kKinds[column]);
      Kind after = manager.currentError();
      EXPECT_EQ(after, expected[row][column]) << row << "," << column;
      bool changed = after != kKinds[row];
      EXPECT_EQ(settings.written.size(), before + (changed ? 1 : 0)) << row << "," << column;
      if (changed) {
        EXPECT_EQ(settings.written.back(), std::to_string(static_cast<int>(after)));
      }
    }
  }
}

TEST(NetworkConnectionErrorManagerTest, RepeatsWriteOnceAndOnlyForceClearEndsAWebSocketError) {
  RecordingSettings settings;
  NetworkConnectionErrorManager manager(domainNamed("d"), settings.onPush());
  for (int i = 0; i < 10; ++i) setError(manager, Setting::NetworkError);
  setError(manager, Setting::NoError);
  setError(manager, Setting::NoError);
  // Ten reports of NetworkError give one write, and the second NoError gives none.
  EXPECT_EQ(settings.written, (std::vector<std::string>{"3", "0"}));
  // Clearing a state that is already clear publishes nothing.
  forceClear(manager);
  EXPECT_EQ(settings.written.size(), 2u);
  setError(manager, Setting::WSError);
  setError(manager, Setting::NoError);
  EXPECT_EQ(manager.currentError(), Setting::WSError);
  forceClear(manager);
  EXPECT_EQ(settings.written, (std::vector<std::string>{"3", "0", "2", "0"}));
  // A number outside the enumeration is ignored and leaves the current kind as it was.
  setError(manager, static_cast<Kind>(42));
  EXPECT_EQ(manager.currentError(), Setting::NoError);
}

TEST(NetworkConnectionErrorManagerTest, AFailedPublicationKeepsTheNewKind) {
  RecordingSettings settings;
  settings.failing = true;
  NetworkConnectionErrorManager manager(domainNamed("d"), settings.onPush());
  // The callback throws, yet the manager has already taken the new kind and doesn't go back to the
  // old one.
  setError(manager, Setting::SessionError);
  EXPECT_EQ(manager.currentError(), Setting::SessionError);
  EXPECT_TRUE(settings.written.empty());
}

TEST(NetworkConnectionErrorManagerTest, ConcurrentReportsLeaveTheLatestKindStored) {
  for (int round = 0; round < 20; ++round) {
    RecordingSettings settings;
    NetworkConnectionErrorManager manager(domainNamed("d"), settings.onPush());
    std::vector<std::future<void>> reports;
    for (int i = 0; i < 8; ++i) {
      Kind kind = i % 2 == 0 ? Setting::NetworkError : Setting::NoError;
      reports.push_back(
          std::async(std::launch::async, [&manager, kind] { setError(manager, kind); }));
    }
    for (auto& report : reports) report.get();
    // Four of the eight reports are NetworkError, and the first of them to be applied meets
    // NoError, so at least one write must happen in any order of threads.
    ASSERT_FALSE(settings.written.empty());
    // Publishing out of order would leave an older kind as the last write, which this comparison
    // would reveal. All reports have finished, so the list can be read without the lock.
    EXPECT_EQ(settings.written.back(), std::to_string(static_cast<int>(manager.currentError())));
  }
}

TEST(NetworkConnectionErrorManagerTest, RegistryKeepsOneManagerPerDomainUntilRemoved) {
  auto& registry = NetworkErrorManagerRegistry::shared();
  RecordingSettings first, second;
  Domain domain = domainNamed("registry-domain");
  auto manager = registry.manager(domain, first.onPush());
  // The second callback is ignored because a manager for the domain exists; the write below
  // therefore goes to the first.
  EXPECT_EQ(registry.manager(domain, second.onPush()), manager);
  setError(*manager, Setting::SessionError);
  EXPECT_EQ(first.written.size(), 1u);
  EXPECT_TRUE(second.written.empty());
  registry.removeManager(domain);
  auto renewed = registry.manager(domain, second.onPush());
  EXPECT_NE(renewed, manager);
  EXPECT_EQ(renewed->currentError(), Setting::NoError);
  // The registry lives on after this test, whereas the callback points into a local variable, so
  // the manager must not stay registered.
  registry.removeManager(domain);
}

}  // namespace
}  // namespace vx
