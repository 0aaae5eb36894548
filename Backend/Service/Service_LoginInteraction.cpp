/*
 * Asks the user for something during a login and suspends the login until the answer is there. The
 * answer does not come back through a call: it arrives as a setting of the domain, and a write
 * that signals the domain's settings waiter wakes the loop. The three waiting methods differ in
 * the event they send, the setting they watch and the test that accepts its value; waitForAnswer
 * does the rest. The event about a finished login expects no answer.
 */
#include <chrono>

#include "Backend/Service/DeviceAuthenticationError.h"
#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SingleUiEventBuilder.h"

namespace vx {
namespace {

using Key = Setting::SettingKey;
using EndsWait = bool (*)(const std::string& answer);

// Even an empty value counts. The old answer is deleted before the question goes out, so a key
// that is present holds a new one.
bool anyAnswer(const std::string&) {
  return true;
}

// A stored "0" is read but does not end the wait.
bool setupFinished(const std::string& answer) {
  return answer == "1";
}

SingleUiEvent eventFor(const Domain& domain, SingleUiEvent::UiEventType type) {
  return singleUiEvent::make(type, singleUiEvent::Domains::one(domain));
}

// Forgets an answer left from an earlier attempt, asks the user with the
// event, then reads the settings at every settings write of the domain (and at
// least every timed step) until the answer is there or the limit has passed.
boost::asio::awaitable<std::string> waitForAnswer(Domain domain, Key key, SingleUiEvent event,
                                                  EndsWait ends) {
  std::vector<Key> keys{key};
  auto forget = Service::deleteSettings(domain, std::move(keys));
  co_await std::move(forget);
  const auto waiter = settingsWaiters().acquireWaiters(domain.id());
  // The generation is taken before the event goes out, so an answer written right after the
  // question counts as a change for the first wait and is not slept through.
  std::uint64_t expected = waiter->generation();
  const auto start = std::chrono::steady_clock::now();
  auto ask = Service::addEvent(std::move(event));
  co_await std::move(ask);
  const LoginTimings& timings = loginTimings();
  for (;;) {
    auto step = waiter->wait(expected, timings.userAnswerWaitStepMs);
    const auto [generation, moved] = co_await std::move(step);
    // The settings are read whether or not the generation moved, so a write that came without a
    // signal is found after the timed step at the latest.
    auto read = Service::getSettingValues(domain, true);
    const auto settings = co_await std::move(read);
    if (const auto found = settings.find(key); found != settings.end() && ends(found->second)) {
      co_return found->second;
    }
    // The limit is checked after the read, so an answer that came during the last step still
    // counts. The wait can therefore outlast the limit by about one step: with a step of 5 s and a
    // limit of 60 s, a check at 59 s may be followed by the last one at 64 s.
    if (std::chrono::steady_clock::now() - start >= timings.userAnswerWaitLimit) {
      throw DeviceAuthenticationError::timeout();
    }
    // The next wait starts from the generation just seen, so a write made during the read ends it
    // at once.
    expected = generation;
  }
}

}  // namespace

boost::asio::awaitable<std::string> Service::waitForDevAuthCode(
    Domain domain, SingleUiEvent::DevAuthRequiredType devauthRequiredType) {
  auto event = eventFor(domain, SingleUiEvent::DEVAUTHCODE_REQUIRED);
  event.set_devauthrequiredtype(devauthRequiredType);
  auto wait = waitForAnswer(domain, Setting::DEVAUTHCODE, std::move(event), anyAnswer);
  co_return co_await std::move(wait);
}

boost::asio::awaitable<void> Service::waitForFirstTime2FADone(
    Domain domain, SingleUiEvent::MethodsFor2FA method2FA, std::string token2FA) {
  auto event = eventFor(domain, SingleUiEvent::ASK_FOR_LOGIN_THROUGH_BROWSER);
  event.set_method2fa(method2FA);
  event.set_token2fa(token2FA);
  // The accepted value can only be "1", so it is dropped.
  auto wait = waitForAnswer(domain, Setting::FIRST_TIME_2FA_DONE, std::move(event), setupFinished);
  co_await std::move(wait);
}

boost::asio::awaitable<std::string> Service::waitFor2FACode(
    Domain domain, SingleUiEvent::MethodsFor2FA method2FA,
    SingleUiEvent::MethodsFor2FA backupMethod2FA, std::string token2FA) {
  auto event = eventFor(domain, SingleUiEvent::SHOW_2FA_WINDOW);
  event.set_method2fa(method2FA);
  event.set_backupmethod2fa(backupMethod2FA);
  event.set_token2fa(token2FA);
  auto wait = waitForAnswer(domain, Setting::CODE_2FA, std::move(event), anyAnswer);
  co_return co_await std::move(wait);
}

boost::asio::awaitable<void> Service::sendLoginDoneEvent(Domain domain, StartResults loginResult,
                                                         std::string loginFailureMsg) {
  auto event = eventFor(domain, SingleUiEvent::LOGIN_DONE);
  event.set_loginresult(loginResult);
  event.set_loginfailuremsg(loginFailureMsg);
  // The event is only handed over; nothing here waits until a window has shown it.
  auto add = addEvent(std::move(event));
  co_await std::move(add);
}

}  // namespace vx
