#include "Platform/NotificationCenter.h"

#include <vector>

namespace vx::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Kept for the life of the process, like the other process-wide holders.
  static auto* center = new NotificationCenter();
  return *center;
}

std::uint64_t NotificationCenter::addObserver(const std::string& name, Observer observer) {
  std::lock_guard guard(mutex_);
  const auto token = nextToken_++;
  observers_.emplace(token, Entry{name, std::move(observer)});
  return token;
}

void NotificationCenter::removeObserver(std::uint64_t token) {
  std::lock_guard guard(mutex_);
  observers_.erase(token);
}

void NotificationCenter::post(const std::string& name, const std::string& object) {
  std::vector<Observer> matching;
  {
    std::lock_guard guard(mutex_);
    for (const auto& [token, entry] : observers_) {
      if (entry.name == name) matching.push_back(entry.observer);
    }
  }
  // Observers run outside the lock so they may add or remove observers.
  for (const auto& observer : matching) observer(object);
}

}  // namespace vx::platform
