#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cctype>
#include <chrono>
#include <limits>

#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

constexpr std::uint64_t kSecond = 1'000'000'000ULL;

// A limit too large to count in nanoseconds never passes.
std::uint64_t limitNanoseconds(std::uint64_t timeoutSeconds) {
  if (timeoutSeconds > std::numeric_limits<std::uint64_t>::max() / kSecond) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return timeoutSeconds * kSecond;
}

}  // namespace

boost::asio::awaitable<std::string> Service::waitForNewSSOCookies(Domain domain,
                                                                  std::int64_t currentGeneration,
                                                                  std::uint64_t timeoutSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t limit = limitNanoseconds(timeoutSeconds);
  auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(executor);
  for (;;) {
    auto read = getSettingValues(domain, true);
    const auto settings = co_await std::move(read);
    if (const auto cookies = settings.find(Setting::COOKIES); cookies != settings.end()) {
      MemoryCookieStorage jar;
      jar.load(cookies->second);
      const std::int64_t generation = jar.cookieGeneration();
      if (generation > currentGeneration) {
        logDebug("waitForNewSSOCookies: Got new cookies (gen " + std::to_string(generation) + ")");
        co_return cookies->second;
      }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    if (limit < static_cast<std::uint64_t>(elapsed.count())) {
      throw CustomError("Waiting for SSO cookies timeout");
    }
    timer.expires_after(loginTimings().ssoCookiePollInterval);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

boost::asio::awaitable<void> Service::serverCompatibilityCheck(Domain domain,
                                                               std::shared_ptr<VaultrixREST>) {
  const std::string versionText = "your current server version: ";
  const auto status = SystemStatusHolder::shared().systemStatus(domain);
  if (!status) throw ServerError::NotSupportedServer(versionText);
  // The server answers a session it did not accept with an empty display name.
  if (status->displayName.empty()) {
    throw ServerError::GenericLoginError("C-1", "Cookies invalid immediately after login");
  }
  const std::string& apiLevel = status->apiLevel;
  if (!apiLevel.empty() && std::isdigit(static_cast<unsigned char>(apiLevel.front())) &&
      apiLevel.front() > '3') {
    logDebug("Server API version: " + apiLevel + " compatible with VX Desktop application.");
    co_return;
  }
  throw ServerError::NotSupportedServer(versionText + status->appVersion);
}

}  // namespace vx
