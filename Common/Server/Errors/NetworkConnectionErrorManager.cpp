/*
 * Holds one domain's connection error and publishes its changes. setError lets record decide under
 * the mutex whether the new kind is taken over, while forceClear resets the kind unconditionally;
 * both run pushSetting only if something changed. Publications take turns through a queue, and
 * each reads the current kind when its turn comes, so a burst of changes can collapse into one.
 */
#include "Common/Server/Errors/NetworkConnectionErrorManager.h"

#include "Common/Utilities/Log.h"

namespace vx {

NetworkConnectionErrorManager::NetworkConnectionErrorManager(Domain domain, OnPush onPush)
    : domain_(std::move(domain)), onPush_(std::move(onPush)) {}

int NetworkConnectionErrorManager::priority(int kind) {
  switch (kind) {
    case Setting::NetworkError:
      return 1;
    case Setting::SessionError:
      return 2;
    case Setting::WSError:
      return 3;
    case Setting::Unknown:
      return 4;
    // NoError lands here too: at 999 it ranks behind the four kinds above, so any of them can
    // replace it.
    default:
      return 999;
  }
}

std::string NetworkConnectionErrorManager::kindName(int kind) {
  switch (kind) {
    case Setting::NoError:
      return "noError";
    case Setting::SessionError:
      return "sessionError";
    case Setting::WSError:
      return "wserror";
    case Setting::NetworkError:
      return "networkError";
    case Setting::Unknown:
      return "unknown";
    default:
      return "UNRECOGNIZED(" + std::to_string(kind) + ")";
  }
}

Setting::NetworkConnectionErrorType NetworkConnectionErrorManager::currentError() const {
  std::lock_guard lock(mutex_);
  return currentError_;
}

bool NetworkConnectionErrorManager::record(Kind kind) {
  std::lock_guard lock(mutex_);
  const std::string& id = domain_.id();
  if (kind == currentError_) return false;
  if (!Setting::NetworkConnectionErrorType_IsValid(kind)) {
    logError("Invalid network connection error type: " + kindName(kind));
    return false;
  }
  if (kind == Setting::NoError) {
    // A WebSocket error is cleared only when the channel connects again.
    if (currentError_ == Setting::WSError) return false;
    logInfo("Network connection error cleared for domain " + id);
  } else if (kind == Setting::NetworkError) {
    logError("Network unreachable for domain " + id);
  } else if (priority(kind) < priority(currentError_)) {
    // Reached only by a strictly smaller number: SessionError (2) replaces WSError (3), but a
    // later WSError is ignored while SessionError stands.
    const char* prefix = kind == Setting::SessionError ? "Session error detected for domain "
                         : kind == Setting::WSError    ? "WebSocket connection error for domain "
                                                       : "Unknown network error for domain ";
    logWarning(prefix + id);
  } else {
    logInfo("Ignoring " + kindName(kind) + " — higher priority error " + kindName(currentError_) +
            " already exists");
    return false;
  }
  currentError_ = kind;
  return true;
}

boost::asio::awaitable<void> NetworkConnectionErrorManager::setError(Kind kind) {
  // record has released the mutex by the time it returns, so the coroutine doesn't suspend while
  // holding it.
  if (record(kind)) co_await pushSetting();
}

boost::asio::awaitable<void> NetworkConnectionErrorManager::forceClear() {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    if (currentError_ != Setting::NoError) {
      logInfo("Network connection error force-cleared for domain " + domain_.id());
      currentError_ = Setting::NoError;
      changed = true;
    }
  }
  if (changed) co_await pushSetting();
}

boost::asio::awaitable<void> NetworkConnectionErrorManager::pushSetting() {
  co_await publications_.addToQueue();
  // Whoever publishes last publishes the newest kind, so the stored value
  // cannot end on an older one.
  std::optional<Kind> toPublish;
  {
    std::lock_guard lock(mutex_);
    // Compares with the kind last handed to onPush. If that was NoError and the kind went to
    // SessionError and back before this turn, nothing is published. Before the first publication
    // lastPublished_ is empty and differs from every kind.
    if (lastPublished_ != currentError_) {
      toPublish = currentError_;
      lastPublished_ = currentError_;
    }
  }
  std::string failure;
  if (toPublish && onPush_) {
    try {
      co_await onPush_(*toPublish);
    } catch (const std::exception& e) {
      // Keeping the text instead of rethrowing lets the release below run, so the next waiting
      // publication gets its turn; setError and forceClear don't see the failure.
      failure = e.what();
    }
  }
  publications_.release();
  if (!failure.empty()) logWarning("Failed to push network connection error setting: " + failure);
}

}  // namespace vx
