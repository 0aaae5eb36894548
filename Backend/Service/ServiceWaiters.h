#pragma once

#include <memory>
#include <string>

#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/KeyedContinuationWaiters.h"

// The generation waiters that wake the long-lived streams. Each is made on
// first use, starts at generation 0 and lives for the whole process. A producer
// changes its holder first and wakes the waiter afterwards.
namespace vx {

namespace detail {
inline std::shared_ptr<ContinuationWaiters> makeProcessWaiters() {
  return std::make_shared<ContinuationWaiters>();
}
}  // namespace detail

// Woken when the domain list changes; GetDomainsStream waits on it.
inline const std::shared_ptr<ContinuationWaiters>& domainsWaiters() {
  static const auto* waiters = new std::shared_ptr(detail::makeProcessWaiters());
  return *waiters;
}

// Woken after user-interface events were queued; GetEvent waits on it.
inline const std::shared_ptr<ContinuationWaiters>& uiEventWaiters() {
  static const auto* waiters = new std::shared_ptr(detail::makeProcessWaiters());
  return *waiters;
}

// Woken on every change of the transfers; the transfer stream waits on it.
inline const std::shared_ptr<ContinuationWaiters>& transfersWaiters() {
  static const auto* waiters = new std::shared_ptr(detail::makeProcessWaiters());
  return *waiters;
}

// Woken when the auto-updater has handed over a new installer.
inline const std::shared_ptr<ContinuationWaiters>& autoupdateWaiters() {
  static const auto* waiters = new std::shared_ptr(detail::makeProcessWaiters());
  return *waiters;
}

// Woken by UpdateLogInformation; GetUpdateLogInformationStream waits on it.
inline const std::shared_ptr<ContinuationWaiters>& updateLogInformationWaiters() {
  static const auto* waiters = new std::shared_ptr(detail::makeProcessWaiters());
  return *waiters;
}

// Woken by RetryStartESClient; WaitForFullDiskAccessRetry waits on it.
inline const std::shared_ptr<ContinuationWaiters>& fullDiskAccessRetryWaiters() {
  static const auto* waiters = new std::shared_ptr(detail::makeProcessWaiters());
  return *waiters;
}

// Per domain id: woken by every settings write and delete of the domain. A
// wake-up for a domain that nobody waits on creates no entry.
inline KeyedContinuationWaiters<std::string>& settingsWaiters() {
  static auto* waiters = new KeyedContinuationWaiters<std::string>();
  return *waiters;
}

// Per domain id: woken when a sync-change event is recorded for the domain and
// when its WebSocket channel connects or receives a binary frame.
inline KeyedContinuationWaiters<std::string>& syncChangeWaiters() {
  static auto* waiters = new KeyedContinuationWaiters<std::string>();
  return *waiters;
}

}  // namespace vx
