#include "Backend/Service/DomainLogin.h"

#include <limits>

#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/LoginFailureRules.h"
#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/PasswordRetryInformation.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SingleUiEventBuilder.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "Common/Utilities/Log.h"
#include "Platform/FileProviderError.h"

namespace vx {
namespace {

constexpr const char* kLoginSuccessful = "Login successful.";

std::optional<std::string> valueOf(const std::map<Setting::SettingKey, std::string>& settings,
                                   Setting::SettingKey key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

// The generation of the jar that replaces one of `generation`; at the largest
// value it stays, so later generations still compare as not older.
std::int64_t raised(std::int64_t generation) {
  if (generation == std::numeric_limits<std::int64_t>::max()) {
    logWarning("Cookie generation is at its maximum; the new session keeps it");
    return generation;
  }
  return generation + 1;
}

boost::asio::awaitable<std::int64_t> sessionErrorAtOnce(std::int64_t) {
  throw ServerError::SessionError();
  co_return 0;
}

void signalResolved(const Domain& domain, int errorCode) {
  try {
    DomainManagers::shared().getManager(domain).signalErrorResolved(errorCode);
  } catch (const std::exception&) {
  }
}

}  // namespace

DomainLogin::DomainLogin(Domain domain, std::optional<std::int64_t> cookieGeneration,
                         bool fromDomainInit)
    : domain_(std::move(domain)),
      cookieGeneration_(cookieGeneration),
      fromDomainInit_(fromDomainInit) {}

boost::asio::awaitable<LoginOutcome> DomainLogin::run() {
  auto firstRead = Service::getSettingValues(domain_, true);
  const Settings first = co_await std::move(firstRead);
  if (auto refreshed = readStoredJar(first)) co_return std::move(*refreshed);
  if (!fromDomainInit_) {
    auto throttle = throttledPassword(first);
    if (auto throttled = co_await std::move(throttle)) co_return std::move(*throttled);
  }

  auto secondRead = Service::getSettingValues(domain_, true);
  settings_ = co_await std::move(secondRead);
  co_await useNewConnector(false);
  if (fromDomainInit_ && settings_.contains(Setting::COOKIES)) co_return co_await sessionCheck();
  if (fromDomainInit_ && loginType() == Setting::SingleSignOn) {
    const std::string message = "SingleSignOn specified but no cookies present.";
    logWarning(message);
    co_return LoginOutcome{std::nullopt, NO_SESSION_SPECIFIED, message, true};
  }
  co_return co_await loginByType();
}

std::optional<LoginOutcome> DomainLogin::readStoredJar(const Settings& settings) {
  const auto cookies = valueOf(settings, Setting::COOKIES);
  if (!cookies) return std::nullopt;
  const MemoryCookieStorage stored(*cookies);
  const std::int64_t generation = stored.cookieGeneration();
  if (cookieGeneration_ && generation > *cookieGeneration_) {
    const std::string message = "loginDomain: Session was already refreshed";
    logInfo(message);
    return LoginOutcome{*cookies, StartResults::OK, message, true};
  }
  nextGeneration_ = raised(generation);
  jarStored_ = true;
  return std::nullopt;
}

boost::asio::awaitable<std::optional<LoginOutcome>> DomainLogin::throttledPassword(
    Settings settings) {
  auto build = Service::getConnector(domain_, std::move(settings), false, 3, false);
  const auto connector = co_await std::move(build);
  if (connector->serverI.loginType != Setting::UsernamePassword) co_return std::nullopt;
  auto& retries = PasswordRetryInformation::shared();
  const auto [remaining, triedGeneration] =
      retries.retryDelay(domain_.id(), connector->serverI.password);
  const auto waiter = retries.waiter(domain_.id());
  if (remaining == 0 || triedGeneration != waiter->generation()) co_return std::nullopt;
  co_return LoginOutcome{std::nullopt, LOGIN_INVALID_USERNAME_PASSWORD,
                         "Sleeping/waiting for password before next login try", false};
}

boost::asio::awaitable<void> DomainLogin::useNewConnector(bool registerRMC) {
  auto build = Service::getConnector(domain_, settings_, false, 3, registerRMC);
  auto connector = co_await std::move(build);
  connector->reauthenticateCallback = sessionErrorAtOnce;
  connector_ = std::move(connector);
}

boost::asio::awaitable<LoginOutcome> DomainLogin::sessionCheck() {
  std::exception_ptr failure;
  try {
    if (loginType() == Setting::SingleSignOn) {
      logDebug("Registering device for RMC...");
      co_await connector_->registerDeviceForRMC();
    } else {
      logDebug("Checking if cookies are valid...");
      const std::string root;
      auto listing = connector_->listFilesForPath(root, FileSort::name, true, false);
      co_await std::move(listing);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return co_await checkedServer(settings_.at(Setting::COOKIES));
  if (!ServerError::isCase(failure, ServerError::Case::SessionError)) {
    std::rethrow_exception(failure);
  }
  if (loginType() == Setting::SingleSignOn) {
    const std::string message = "SingleSignOn session error.";
    logWarning(message);
    co_return LoginOutcome{std::nullopt, SESSION_INVALID, message, true};
  }
  logDebug("Session error for existing cookies. Continuing with login...");
  co_return co_await loginByType();
}

boost::asio::awaitable<LoginOutcome> DomainLogin::loginByType() {
  switch (loginType()) {
    case Setting::DeviceAuthentication:
      if (settings_.contains(Setting::DEVAUTHCODE)) co_return co_await login();
      co_return co_await deviceCode();
    case Setting::SingleSignOn:
      co_return co_await singleSignOnRenewal();
    default:
      co_return co_await login();
  }
}

boost::asio::awaitable<LoginOutcome> DomainLogin::login() {
  std::exception_ptr failure;
  try {
    co_await connector_->loginInternal();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    signalResolvedErrors();
    co_return co_await storeSession();
  }
  std::optional<ServerError> challenge;
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    if (error.is(ServerError::Case::TwoFASetupRequired) ||
        error.is(ServerError::Case::TwoFARequired)) {
      challenge = error;
    }
  } catch (...) {
  }
  if (challenge && challenge->is(ServerError::Case::TwoFASetupRequired)) {
    co_return co_await firstTimeTwoFactorSetup(*challenge);
  }
  if (challenge) co_return co_await twoFactorCode(*challenge);
  co_return co_await failed(failure);
}

boost::asio::awaitable<LoginOutcome> DomainLogin::deviceCode() {
  std::exception_ptr failure;
  try {
    const auto approval = co_await connector_->requestDeviceAccess();
    auto wait = Service::waitForDevAuthCode(domain_, approval);
    settings_[Setting::DEVAUTHCODE] = co_await std::move(wait);
    co_await useNewConnector(true);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return co_await failed(failure);
  co_return co_await login();
}

boost::asio::awaitable<LoginOutcome> DomainLogin::singleSignOnRenewal() {
  const auto event = singleUiEvent::make(SingleUiEvent::SSO_RELOGIN_REQUIRED,
                                         singleUiEvent::Domains::one(domain_));
  co_await Service::addEvent(event);
  std::exception_ptr failure;
  try {
    const std::int64_t generation = connector_->cookieStorage->cookieGeneration();
    auto wait =
        Service::waitForNewSSOCookies(domain_, generation, loginTimings().ssoCookieWaitSeconds);
    co_await std::move(wait);
    auto read = Service::getSettingValues(domain_, true);
    settings_ = co_await std::move(read);
    co_await useNewConnector(false);
    logDebug("Registering device for RMC after SSO session renewal");
    co_await connector_->registerDeviceForRMC();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return co_await failed(failure);
  co_return co_await login();
}

void DomainLogin::signalResolvedErrors() {
  signalResolved(domain_, platform::FileProviderError::notAuthenticated);
  signalResolved(domain_, platform::FileProviderError::serverUnreachable);
}

boost::asio::awaitable<LoginOutcome> DomainLogin::storeSession() {
  if (jarStored_) connector_->cookieStorage->setCookieGeneration(nextGeneration_);
  std::string cookies = connector_->cookieStorage->jsonString();
  Setting setting;
  setting.set_key(Setting::COOKIES);
  setting.set_value(cookies);
  std::vector<Setting> settings{setting};
  auto save = Service::saveSettings(domain_, std::move(settings));
  co_await std::move(save);
  co_return co_await checkedServer(std::move(cookies));
}

boost::asio::awaitable<LoginOutcome> DomainLogin::checkedServer(std::string cookies) {
  co_await Service::getSystemStatusAtStartupInternal(domain_, connector_);
  std::exception_ptr refused;
  try {
    co_await Service::serverCompatibilityCheck(domain_, connector_);
  } catch (...) {
    refused = std::current_exception();
  }
  if (refused) co_return loginFailureRules::refusedServer(refused);
  co_return LoginOutcome{std::move(cookies), StartResults::OK, kLoginSuccessful, true};
}

boost::asio::awaitable<LoginOutcome> DomainLogin::failed(std::exception_ptr failure) {
  const bool refusedPassword =
      ServerError::isCase(failure, ServerError::Case::InvalidUserNameOrPassword);
  if (refusedPassword && loginType() == Setting::UsernamePassword) {
    PasswordRetryInformation::shared().recordTry(domain_.id(), connector_->serverI.password);
  }
  LoginOutcome outcome = loginFailureRules::failedStep(failure, twoFactorPhase_);
  if (refusedPassword && !fromDomainInit_) {
    const auto event = singleUiEvent::make(SingleUiEvent::SHOW_NEW_PASSWORD_WINDOW,
                                           singleUiEvent::Domains::one(domain_));
    co_await Service::addEvent(event);
  }
  co_return outcome;
}

}  // namespace vx
