/*
 * Lists the File Provider domains known to the system and finds the one that belongs to a Domain.
 * The listing is repeated only while the provider cannot be found, with a timer wait between tries
 * that suspends the coroutine and keeps no thread busy. Any other error reaches the caller at
 * once. The match goes by name: a domain's name is its File Provider identifier.
 */
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>

#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"
#include "Platform/FileProviderError.h"

namespace vx {

namespace {

constexpr int domainListRetries = 30;

std::vector<platform::FileProviderDomain> askForDomains() {
  return fileProviderDomainManager()->getDomains();
}

}  // namespace

boost::asio::awaitable<std::vector<platform::FileProviderDomain>>
Service::getFileProviderDomainsRetry(std::chrono::nanoseconds retryDelay) {
  for (int retriesLeft = domainListRetries; retriesLeft > 0; --retriesLeft) {
    // The failure is carried out of the handlers because co_await is not allowed inside a catch
    // block, and the wait before the next try needs one.
    std::exception_ptr failure;
    bool providerNotFound = false;
    std::vector<platform::FileProviderDomain> domains;
    try {
      domains = askForDomains();
    } catch (const platform::FileProviderError& error) {
      failure = std::current_exception();
      providerNotFound = error.code() == platform::FileProviderError::providerNotFound;
      if (providerNotFound) {
        logVerbose("Provider not found: " + std::string(error.what()));
      } else {
        logError("Unexpected error getting domains: " + std::string(error.what()));
      }
    } catch (const std::exception& error) {
      failure = std::current_exception();
      logError("Unexpected error getting domains: " + std::string(error.what()));
    }
    if (!failure) {
      logInfo("Success getting " + std::to_string(domains.size()) + " domains");
      for (const auto& domain : domains) {
        logInfo("Got domain " + domain.displayName);
      }
      co_return domains;
    }
    if (!providerNotFound) {
      std::rethrow_exception(failure);
    }
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, retryDelay);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
  // Reached after 30 failed tries, each followed by a wait. This 31st try has no handler, so its
  // error goes to the caller, providerNotFound included.
  co_return askForDomains();
}

std::optional<platform::FileProviderDomain> Service::findFileProviderDomain(
    const std::vector<platform::FileProviderDomain>& in, const Domain& domain) {
  for (const auto& fileProviderDomain : in) {
    if (fileProviderDomain.identifier == domain.name()) {
      return fileProviderDomain;
    }
  }
  return std::nullopt;
}

}  // namespace vx
