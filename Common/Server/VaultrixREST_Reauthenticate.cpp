#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<std::int64_t> VaultrixREST::reauthenticate(std::int64_t cookieGeneration) {
  co_await report(Setting::SessionError);
  if (reauthenticateCallback) {
    ReauthenticateCallback callback = reauthenticateCallback;
    std::int64_t renewed = co_await callback(cookieGeneration);
    co_await report(Setting::NoError);
    co_return renewed;
  }
  // A single-sign-on session is renewed in the browser, not by a request.
  if (serverI.loginType != Setting::SingleSignOn) co_await loginInternal();
  co_await report(Setting::NoError);
  co_return cookieStorage->cookieGeneration();
}

}  // namespace vx
