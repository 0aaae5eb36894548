#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SingleUiEventBuilder.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

std::optional<std::string> storedCookies(
    const std::map<Setting::SettingKey, std::string>& settings) {
  const auto found = settings.find(Setting::COOKIES);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

}  // namespace

boost::asio::awaitable<std::int64_t> Service::reauthenticate(
    Domain domain, std::shared_ptr<VaultrixREST> connector, std::int64_t cookieGeneration) {
  logDebug("reauthenticate: Session error. Getting new session");
  const std::optional<std::int64_t> presented = cookieGeneration;
  auto login = loginDomainQueued(domain, presented, false);
  const LoginOutcome outcome = co_await std::move(login);
  if (outcome.notifyUi) {
    auto announce = sendLoginDoneEvent(domain, outcome.status, outcome.message);
    co_await std::move(announce);
  }
  if (outcome.status != StartResults::OK) {
    logWarning("reauthenticate: Reauthenticating failed");
    throw CustomError("Reauthentication failed");
  }
  logDebug("reauthenticate: Getting new cookies");
  auto read = getSettingValues(domain, true);
  const auto cookies = storedCookies(co_await std::move(read));
  if (!cookies) throw CustomError("Could not find cookies in settings");
  connector->cookieStorage->load(*cookies);
  co_return connector->cookieStorage->cookieGeneration();
}

boost::asio::awaitable<std::int64_t> Service::reauthenticateWithSSO(
    Domain domain, std::shared_ptr<VaultrixREST> connector, std::int64_t cookieGeneration) {
  logDebug("reauthenticate with SSO: Session error. Getting new session");
  auto read = getSettingValues(domain, true);
  if (const auto cookies = storedCookies(co_await std::move(read))) {
    const MemoryCookieStorage stored(*cookies);
    const std::int64_t generation = stored.cookieGeneration();
    if (generation > cookieGeneration) {
      connector->cookieStorage->load(*cookies);
      co_return generation;
    }
  }
  const auto event =
      singleUiEvent::make(SingleUiEvent::SSO_RELOGIN_REQUIRED, singleUiEvent::Domains::one(domain));
  co_await addEvent(event);
  auto wait = waitForNewSSOCookies(domain, cookieGeneration, loginTimings().ssoCookieWaitSeconds);
  const std::string cookies = co_await std::move(wait);
  connector->cookieStorage->load(cookies);
  co_return connector->cookieStorage->cookieGeneration();
}

}  // namespace vx
