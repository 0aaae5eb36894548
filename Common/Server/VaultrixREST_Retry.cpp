#include <openssl/rand.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <stdexcept>

#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

constexpr std::uint64_t kSecond = 1'000'000'000ULL;

// A uniform draw from 0 to 1,000,000,000 inclusive from the system's
// cryptographic source; draws past the last whole range are rejected.
std::uint64_t drawJitter() {
  constexpr std::uint64_t span = kSecond + 1;
  constexpr std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  for (;;) {
    std::uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof(value)) != 1) {
      throw std::runtime_error("no random source");
    }
    if (value < limit) return value % span;
  }
}

}  // namespace

std::uint64_t VaultrixREST::getDelayInNanoseconds(int attempt) {
  std::uint64_t jitter = drawJitter();
  // From attempt 35 on 2^n seconds no longer fit 64 bits of nanoseconds; the
  // cap applies long before.
  std::uint64_t base = attempt >= 35
                           ? UINT64_MAX - kSecond
                           : (static_cast<std::uint64_t>(1) << std::max(0, attempt)) * kSecond;
  std::uint64_t sum = base + jitter;
  logDelay(sum);
  return std::min(sum, maxDelayNanoseconds);
}

VaultrixREST::Outcome VaultrixREST::classify(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    if (error.is(ServerError::Case::RetryableError)) return Outcome::retry;
    if (error.is(ServerError::Case::SessionError)) return Outcome::reauthenticate;
  } catch (...) {
  }
  return Outcome::giveUp;
}

boost::asio::awaitable<void> VaultrixREST::backOff(int attempt) {
  std::uint64_t delay = std::min(getDelayInNanoseconds(attempt), maxDelayNanoseconds);
  if (delayFunction) {
    co_await delayFunction(delay);
    co_return;
  }
  auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(executor, std::chrono::nanoseconds(delay));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

boost::asio::awaitable<void> VaultrixREST::report(Setting::NetworkConnectionErrorType kind) {
  NetworkErrorCallback callback = networkErrorCallback;
  if (callback) co_await callback(kind);
}

}  // namespace vx
