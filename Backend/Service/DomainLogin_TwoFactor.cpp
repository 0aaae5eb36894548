#include "Backend/Service/DomainLogin.h"
#include "Backend/Service/Pending2FAStore.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"

namespace vx {

boost::asio::awaitable<LoginOutcome> DomainLogin::firstTimeTwoFactorSetup(ServerError challenge) {
  logDebug("2FA first time setup requested. Notify UI to show browser window.");
  std::exception_ptr failure;
  try {
    auto wait = Service::waitForFirstTime2FADone(domain_, challenge.method(), challenge.token());
    co_await std::move(wait);
    co_await useNewConnector(true);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return co_await failed(failure);
  co_return co_await storeSession();
}

boost::asio::awaitable<LoginOutcome> DomainLogin::twoFactorCode(ServerError challenge) {
  logDebug("2FA requested. Notify UI to show 2FA dialog window.");
  Pending2FAStore::shared().setToken(challenge.token(), domain_.id());
  twoFactorPhase_ = true;
  std::exception_ptr failure;
  try {
    auto wait = Service::waitFor2FACode(domain_, challenge.method(), challenge.backupMethod(),
                                        challenge.token());
    const std::string code = co_await std::move(wait);
    // The user may have picked another method meanwhile, which replaced the token.
    const std::string token =
        Pending2FAStore::shared().token(domain_.id()).value_or(challenge.token());
    co_await connector_->login2FAInternal(token, code);
  } catch (...) {
    failure = std::current_exception();
  }
  Service::startDomainTask(domain_, Service::clearPending2FAChallenge);
  if (failure) co_return co_await failed(failure);
  co_return co_await storeSession();
}

}  // namespace vx
