/*
 * Handles the File Provider side of a domain: tells whether a mount has to be waited for, drains
 * pending operations, collects enumerations and removes a domain. Draining waits for the changes
 * below the root and, when that wait fails, looks at the items still pending to decide on another
 * round. It runs with the implicit throw on cancellation switched off, so the helpers here ask for
 * the cancellation state themselves.
 */
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <exception>

#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/NeedMountWaitHolder.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Model/CollectingEnumerationObserver.h"
#include "Common/Server/Model/ProviderFile.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/OneShotContinuation.h"
#include "Platform/FileProviderDomainRemovalMode.h"

namespace vx {

namespace {

// A settings read that fails counts like a present profile.
boost::asio::awaitable<bool> hasCurrentProfileOrUnreadableSettings(Domain domain) {
  bool counts = true;
  try {
    auto read = Service::getSettingValues(domain, false);
    const auto values = co_await std::move(read);
    counts = values.contains(Setting::CURRENT_PROFILE);
  } catch (...) {
  }
  co_return counts;
}

boost::asio::awaitable<bool> isCancelled() {
  // An awaited coroutine shares the cancellation state of the coroutine that awaits it, so a
  // cancel of the outer operation is visible here.
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

// Waits for the changes below the root; the wait's error is returned, not thrown.
boost::asio::awaitable<std::exception_ptr> waitForChangesBelowRoot(
    platform::FileProviderManager manager) {
  auto start = [manager](std::shared_ptr<OneShotContinuation<>> cont) {
    // The callback's copy of cont keeps the continuation alive until the manager answers. A null
    // error stands for success.
    manager.waitForChangesOnItemsBelowItem(
        ProviderFile::rootContainerItemIdentifier,
        [cont](std::exception_ptr error) { cont->resume(std::move(error)); });
  };
  auto wait = awaitContinuationError(std::move(start), "The wait for changes below the root");
  co_return co_await std::move(wait);
}

// A wait without error ends the loop at once; a failed one is repeated only while items are
// pending. Example: error with 2 items pending, then error with 0 pending, returns normally after
// the second round. A cancel seen right after a failed wait throws operation_aborted, one seen
// after the collecting returns without an error.
boost::asio::awaitable<void> waitUntilNothingPending(platform::FileProviderManager manager) {
  for (;;) {
    auto wait = waitForChangesBelowRoot(manager);
    const auto failure = co_await std::move(wait);
    if (!failure) co_return;
    logWarning("Error while waiting for changes below root: " + errorDescription(failure));
    auto cancelledAfterWait = isCancelled();
    if (co_await std::move(cancelledAfterWait)) {
      throw boost::system::system_error(boost::asio::error::operation_aborted);
    }
    auto collect = Service::enumerateAll(manager.enumeratorForPendingItems());
    const auto pending = co_await std::move(collect);
    auto cancelledAfterCollecting = isCancelled();
    if (pending.empty() || co_await std::move(cancelledAfterCollecting)) co_return;
  }
}

}  // namespace

boost::asio::awaitable<bool> Service::needsMountWait(Domains domains) {
  bool result = false;
  for (const auto& domain : domains.domains()) {
    // New and mounted domains need no wait, so their settings are not even read.
    if (domain.state() == Domain::NEW || domain.state() == Domain::MOUNTED) continue;
    auto check = hasCurrentProfileOrUnreadableSettings(domain);
    if (!co_await std::move(check)) continue;
    const std::vector<std::string> ids(1, domain.id());
    // The loop does not stop at the first hit: recordNew also notes the id, and the remaining
    // domains that qualify have to be noted as well.
    if (NeedMountWaitHolder::shared().recordNew(ids)) result = true;
  }
  co_return result;
}

boost::asio::awaitable<platform::FileProviderItems> Service::enumerateAll(
    std::shared_ptr<platform::FileProviderEnumerator> enumerator) {
  auto list = std::make_shared<CollectingEnumerationList>();
  std::optional<platform::FileProviderPage> page =
      platform::FileProviderPage::initialPageSortedByName();
  // Pages are fetched strictly one after another, since each call returns the page to ask for
  // next. An empty result ends the loop, so an enumeration of three pages makes three calls that
  // all add to the same list.
  while (page) {
    auto collect = CollectingEnumerationObserver::collectPage(enumerator, std::move(*page), list);
    page = co_await std::move(collect);
  }
  co_return std::move(list->items);
}

boost::asio::awaitable<void> Service::waitForAllPendingOperations(Domain domain) {
  const auto manager = DomainManagers::shared().getManager(domain);
  // Cancellation is looked at only where the operation says; the implicit
  // throw of the coroutine machinery at every await is off meanwhile and put
  // back for the caller afterwards.
  const bool throwsIfCancelled = co_await boost::asio::this_coro::throw_if_cancelled();
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  // The failure is held until the caller's throw setting is back, so that it is restored on the
  // error path too. A co_await inside the handler would not compile.
  std::exception_ptr failure;
  try {
    auto cancelledBefore = isCancelled();
    if (!co_await std::move(cancelledBefore)) {
      auto wait = waitUntilNothingPending(manager);
      co_await std::move(wait);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The setting belongs to the whole chain of awaiting coroutines, not to this one alone; left
  // off, it would change how the caller reacts to a cancel.
  co_await boost::asio::this_coro::throw_if_cancelled(throwsIfCancelled);
  if (failure) std::rethrow_exception(failure);
}

boost::asio::awaitable<void> Service::removeFileProviderDomain(
    platform::FileProviderDomain fileProviderDomain, std::int64_t mode, Domain domain) {
  // The system's domain goes first: if this throws, the manager stays registered and the domain
  // remains usable through DomainManagers. The mode has to be the raw value of a
  // FileProviderDomainRemovalMode.
  fileProviderDomainManager()->removeDomain(
      fileProviderDomain.identifier, static_cast<platform::FileProviderDomainRemovalMode>(mode));
  DomainManagers::shared().removeManager(domain.id());
  co_return;
}

}  // namespace vx
