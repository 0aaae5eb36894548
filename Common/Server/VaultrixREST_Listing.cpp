#include <chrono>

#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

// While a lock check was asked for, retryable failures of the first 30
// seconds do not count towards the retry limit.
constexpr std::chrono::nanoseconds lockCheckWindow = std::chrono::seconds(30);

}  // namespace

boost::asio::awaitable<FileListing> VaultrixREST::listFilesForPathInternal(std::string path,
                                                                           FileSort sort,
                                                                           bool ascending) {
  ++networkCallCounter;
  VaultrixTargets target = VaultrixTargets::listFilesForPath(path, sort, ascending, false);
  std::string failureText = "Failed listing files for path " + path + ": ";
  const XmlDocument reply = co_await requestXml(std::move(target), std::move(failureText));
  co_return FileListing::fromReply(*reply, path);
}

boost::asio::awaitable<FileListing> VaultrixREST::listFilesForPath(std::string path, FileSort sort,
                                                                   bool ascending,
                                                                   bool forceCheckCSLock) {
  const int retries = maxRetry;
  if (retries <= 0) co_return co_await listFilesForPathInternal(path, sort, ascending);
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t generation = cookieStorage->cookieGeneration();
  bool window = forceCheckCSLock;
  int attempt = 0;
  for (;;) {
    if (attempt > 0) co_await backOff(attempt);
    std::exception_ptr failure;
    try {
      co_return co_await listFilesForPathInternal(path, sort, ascending);
    } catch (...) {
      failure = std::current_exception();
    }
    if (ServerError::isCase(failure, ServerError::Case::SessionError)) {
      co_await reauthenticate(generation);
      co_return co_await listFilesForPathInternal(path, sort, ascending);
    }
    if (!ServerError::isCase(failure, ServerError::Case::RetryableError))
      std::rethrow_exception(failure);
    if (window) {
      const bool early = std::chrono::steady_clock::now() - start <= lockCheckWindow;
      if (early && attempt >= 1) {
        if (attempt > retries) break;
        --attempt;
        continue;
      }
      window = early;
    }
    ++attempt;
    if (attempt >= retries) break;
  }
  co_return co_await listFilesForPathInternal(path, sort, ascending);
}

}  // namespace vx
