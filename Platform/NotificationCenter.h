#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vx::platform {

// The process's default notification centre: posts a named notification with
// a text object to every observer of that name, on the posting thread.
class NotificationCenter {
 public:
  using Observer = std::function<void(const std::string& object)>;

  static NotificationCenter& defaultCenter();

  // Returns a token for removeObserver.
  std::uint64_t addObserver(const std::string& name, Observer observer);
  void removeObserver(std::uint64_t token);
  void post(const std::string& name, const std::string& object);

 private:
  struct Entry {
    std::string name;
    Observer observer;
  };
  std::mutex mutex_;
  std::uint64_t nextToken_ = 1;
  std::map<std::uint64_t, Entry> observers_;
};

}  // namespace vx::platform
