#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Push/SyncChangeHandOff.h"
#include "Backend/Push/WSConnectorsHolder.h"
#include "Backend/Service/BackgroundTimings.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/WebSocket/WebSocketConnection.h"
#include "Common/Server/WebSocket/WebSocketSessionTask.h"
#include "Common/Utilities/Log.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"

namespace vx::testing {

// What the channel clients handed to the service, in hand-off order.
class HandOffRecorder {
 public:
  struct HandedOff {
    std::string domainId;
    std::optional<EventDetails> event;
  };

  // Each hand-off takes this long before it ends, so a hand-off that does not
  // wait for its predecessor overtakes it.
  void setFirstHandOffDelay(std::chrono::milliseconds delay) { firstDelay_ = delay; }

  SyncChangeHandOff handOff() {
    return
        [this](Domain domain, std::optional<EventDetails> event) -> boost::asio::awaitable<void> {
          std::chrono::milliseconds delay{0};
          {
            std::lock_guard lock(mutex_);
            if (started_++ == 0) delay = firstDelay_;
          }
          if (delay.count() > 0) {
            boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, delay);
            co_await timer.async_wait(boost::asio::use_awaitable);
          }
          // Notified under the lock: the test may end, and the recorder go,
          // as soon as it sees the count.
          std::lock_guard lock(mutex_);
          handed_.push_back({domain.id(), std::move(event)});
          changed_.notify_all();
        };
  }

  std::vector<HandedOff> handed() const {
    std::lock_guard lock(mutex_);
    return handed_;
  }
  bool waitForCount(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, test::kPatience, [&] { return handed_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<HandedOff> handed_;
  int started_ = 0;
  std::chrono::milliseconds firstDelay_{0};
};

// A logged-in domain of the fake server whose stored status has real-time
// events on, the server handing out the fake push endpoint, debug lines
// captured and the hand-off recorded. The silence watch is long unless a test
// shortens it. At the end every channel the test opened is closed and its
// timer put back to the long wait, since clients live for the process.
// Every report of an open channel restarts its silence watch, which reads the
// timings: they are put back only once no channel is left to report, and no
// new one can open.
class PushChannelFixture : public LoginRoadFixture {
 protected:
  using Record = FakeWebSocketEndpoint::Record;

  void SetUp() override {
    LoginRoadFixture::SetUp();
    savedLevel_ = minimumLogSeverity();
    setMinimumLogSeverity(LogLevel::debug);
    savedHandOff_ = syncChangeHandOff();
    syncChangeHandOff() = recorder_.handOff();
    backgroundTimings() = BackgroundTimings{};
    endpoint_.serveRealTimeFor(server_);
    domain_ = accountDomain(account_);
    setRealTime(domain_, true);
  }
  void TearDown() override {
    endpoint_.setRefuseConnections(true);
    const std::size_t restarts = log_.count(kRestartLine);
    const int refused = endpoint_.record().refused;
    for (const auto& client : clients_) client->webSocketConnection()->closeSocket();
    EXPECT_TRUE(test::eventually([] { return WebSocketSessionTask::liveCount() == 0; }))
        << WebSocketSessionTask::liveCount() << " connections still live";
    waitForTasks();
    backgroundTimings() = BackgroundTimings{};
    for (const auto& client : clients_) client->resetTimerAndRunRtmPing();
    // A short watch that ran out meanwhile restarts its channel in a task,
    // which reads the login waits before its connection is refused.
    waitForTasks();
    const std::size_t restarted = log_.count(kRestartLine) - restarts;
    EXPECT_TRUE(endpoint_.waitUntil([&](const Record& record) {
      return record.refused >= refused + static_cast<int>(restarted);
    })) << "a restarted channel did not try to connect";
    syncChangeHandOff() = savedHandOff_;
    setMinimumLogSeverity(savedLevel_);
    LoginRoadFixture::TearDown();
  }

  // The channel clients hand their events to the service, as in the process,
  // instead of to the recorder.
  void handToService() { syncChangeHandOff() = savedHandOff_; }

  static void setRealTime(const Domain& domain, bool enabled) {
    VXSystemStatus status;
    status.realTimeEnabled = enabled;
    SystemStatusHolder::shared().setSystemStatus(domain, status);
  }

  // Starts the domain's channel as the service does and keeps its client for
  // the clean-up.
  void startChannel(const Domain& domain) {
    run(Service::startWebSocket(domain));
    remember(domain);
  }
  std::shared_ptr<WebSocketClient> clientFor(const Domain& domain, WebSocketInfo info) {
    auto client =
        run(WSConnectorsHolder::shared().getWSClient(std::move(info), domain, connector()));
    clients_.push_back(client);
    return client;
  }
  std::shared_ptr<VaultrixREST> connector() {
    return run(Service::getConnector(domain_, settingsOf(domain_), false, 3, false));
  }

  // Waits until the setting holds the value.
  bool settingReaches(const Domain& domain, Key key, const std::string& value) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (settingOf(domain, key) == value) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << Setting::SettingKey_Name(key) << " stays at "
                  << settingOf(domain, key).value_or("<none>");
    return false;
  }
  // The log has no signal of its own: look again until the lines are there.
  bool logReaches(const std::string& prefix, std::size_t count = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (log_.count(prefix) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "fewer than " << count << " log lines \"" << prefix << "\"";
    return false;
  }

  static void shortenSilenceWatch(std::chrono::milliseconds silence,
                                  std::chrono::milliseconds afterPing) {
    backgroundTimings().webSocketSilence = silence;
    backgroundTimings().webSocketPingWait = afterPing;
  }

  FakeVaultrixServer server_;
  FakeVaultrixAccount account_{server_};
  FakeWebSocketEndpoint endpoint_;
  HandOffRecorder recorder_;
  Domain domain_;

 private:
  void remember(const Domain& domain) {
    auto client = WSConnectorsHolder::shared().client(domain);
    if (client) clients_.push_back(std::move(client));
  }

  static constexpr const char* kRestartLine =
      "No ws event received after rtmping - restarting the ws connection.";

  LogLevel savedLevel_ = LogLevel::info;
  SyncChangeHandOff savedHandOff_;
  std::vector<std::shared_ptr<WebSocketClient>> clients_;
};

}  // namespace vx::testing
