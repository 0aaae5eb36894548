#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/PasswordRetryInformation.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/UiEventHolder.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "Common/Server/VaultrixREST.h"
#include "Platform/Executors.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/fixtures/FakeVaultrixAccount.h"

namespace vx {

inline void PrintTo(const LoginOutcome& outcome, std::ostream* out) {
  *out << "{" << (outcome.cookies ? *outcome.cookies : "no cookies") << ", "
       << StartResults_Name(outcome.status) << ", \"" << outcome.message << "\", "
       << (outcome.notifyUi ? "notifyUi" : "silent") << "}";
}

}  // namespace vx

namespace vx::testing {

// The store fixture with an account on the fake HTTPS server, short login
// waits, a throttle clock the test can move, and a stand-in for the user:
// it watches the user-interface events and answers with saved settings.
// The waits are put back only once the test's tasks are done with them: the
// throttle clock reads this fixture, and the tasks read the table as they run.
class LoginRoadFixture : public ServiceStoreFixture {
 protected:
  using Key = Setting::SettingKey;
  using SettingList = std::vector<std::pair<Key, std::string>>;

  static constexpr std::chrono::seconds kPatience{10};

  void SetUp() override {
    ServiceStoreFixture::SetUp();
    // Connectors trust the test authority the way an installation does.
    ::setenv("CORVEXA_EXTRA_CA_FILE", FakeVaultrixServer::caFile().c_str(), 1);
    ASSERT_EQ(HttpSession::additionalCertificateAuthorityFile(), FakeVaultrixServer::caFile());
    LoginTimings& timings = loginTimings();
    timings = LoginTimings::defaults();
    timings.userAnswerWaitStepMs = 20;
    timings.userAnswerWaitLimit = kPatience;
    timings.ssoCookiePollInterval = std::chrono::milliseconds(5);
    timings.throttleClock = [this] {
      return PasswordRetryInformation::uptimeNanoseconds() + clockAdvance_.load();
    };
    timings.connectorBackOff = [](std::uint64_t) -> boost::asio::awaitable<void> {
      co_return;
    };
  }
  void TearDown() override {
    waitForTasks();
    loginTimings() = LoginTimings::defaults();
    ServiceStoreFixture::TearDown();
  }

  // Waits for the logins the test started (one whose test failed early may
  // still wait for an answer) and lets every worker thread finish its step,
  // which orders what the tasks read before a table is put back. A subclass
  // that puts back tables of its own calls it first.
  void waitForTasks() {
    EXPECT_TRUE(logins_.waitForNone(2 * kPatience)) << "a login the test started did not end";
    EXPECT_TRUE(test::waitForEveryThread(platform::workerPool(), platform::workerPoolThreads))
        << "a worker thread stayed busy";
  }

  // A domain of the account with the settings Start leaves behind.
  Domain accountDomain(const FakeVaultrixAccount& account,
                       Setting::LoginType loginType = Setting::UsernamePassword,
                       const SettingList& extra = {}) {
    const Domain domain = addDomain("app#" + std::to_string(nextDomain_++));
    SettingList settings{{Setting::PROFILENAME, "alice"},
                         {Setting::SERVERURL, account.server.baseURL()},
                         {Setting::LOGINTYPE, std::to_string(static_cast<int>(loginType))},
                         {Setting::PASSWORD, "pw-1"},
                         {Setting::RMCID, "rmc-1"}};
    settings.insert(settings.end(), extra.begin(), extra.end());
    save(domain, settings);
    return domain;
  }

  void save(const Domain& domain, const SettingList& values) {
    std::vector<Setting> settings;
    for (const auto& [key, value] : values) settings.push_back(setting(key, value));
    run(Service::saveSettings(domain, settings));
  }
  void save(const Domain& domain, Key key, const std::string& value) {
    save(domain, SettingList{{key, value}});
  }
  std::map<Key, std::string> settingsOf(const Domain& domain) {
    return run(Service::getSettingValues(domain, true));
  }
  std::optional<std::string> settingOf(const Domain& domain, Key key) {
    const auto settings = settingsOf(domain);
    const auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return found->second;
  }
  std::int64_t storedGeneration(const Domain& domain) {
    return MemoryCookieStorage(settingOf(domain, Setting::COOKIES).value()).cookieGeneration();
  }
  std::string storedSession(const Domain& domain) {
    const MemoryCookieStorage jar(settingOf(domain, Setting::COOKIES).value());
    const auto cookies = jar.cookies();
    return cookies.empty() ? std::string() : cookies.back().value();
  }

  std::future<LoginOutcome> startLogin(const Domain& domain,
                                       std::optional<std::int64_t> cookieGeneration,
                                       bool fromDomainInit) {
    auto counted =
        [](test::TasksInFlight::Ticket,
           boost::asio::awaitable<LoginOutcome> login) -> boost::asio::awaitable<LoginOutcome> {
      co_return co_await std::move(login);
    };
    return boost::asio::co_spawn(
        platform::poolExecutor(),
        counted(logins_.enter(),
                Service::loginDomainQueued(domain, cookieGeneration, fromDomainInit)),
        boost::asio::use_future);
  }
  // Fails the test instead of hanging when the login never ends.
  template <class T>
  static T finish(std::future<T>& pending) {
    if (pending.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "the operation did not end";
      throw std::runtime_error("hang");
    }
    return pending.get();
  }
  LoginOutcome login(const Domain& domain, std::optional<std::int64_t> cookieGeneration,
                     bool fromDomainInit) {
    auto pending = startLogin(domain, cookieGeneration, fromDomainInit);
    return finish(pending);
  }
  LoginOutcome start(const Domain& domain) { return login(domain, std::nullopt, true); }

  static std::vector<SingleUiEvent> eventsOf(const Domain& domain,
                                             SingleUiEvent::UiEventType type) {
    std::vector<SingleUiEvent> found;
    for (const auto& event : UiEventHolder::shared().pendingEvents(domain.id())) {
      if (event.eventtype() == type) found.push_back(event);
    }
    return found;
  }
  // The `count`th event of the type for the domain, once it has been raised.
  SingleUiEvent awaitEvent(const Domain& domain, SingleUiEvent::UiEventType type,
                           std::size_t count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      const std::uint64_t generation = uiEventWaiters()->generation();
      const auto found = eventsOf(domain, type);
      if (found.size() >= count) return found[count - 1];
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no event of type " << type;
        return {};
      }
      run(uiEventWaiters()->wait(generation, 100));
    }
  }

  // Moves the throttle's clock forward.
  void advanceClock(std::chrono::nanoseconds by) { clockAdvance_ += by.count(); }

  std::atomic<std::uint64_t> clockAdvance_{0};
  int nextDomain_ = 0;
  test::TasksInFlight logins_;
};

}  // namespace vx::testing
