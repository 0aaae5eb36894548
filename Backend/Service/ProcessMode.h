#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace vx {

// Whether the backend runs in test mode (option --test-mode). Written once by
// the process entry before any reader starts; read by the server start, the
// settings store and the handlers.
inline std::atomic<bool>& testModeFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}
inline bool isTestMode() {
  return testModeFlag().load(std::memory_order_acquire);
}
inline void setTestMode(bool on) {
  testModeFlag().store(on, std::memory_order_release);
}

// The socket slot of a test-mode instance ("0-", "1-", ...), empty otherwise;
// new domain names carry it so that instances sharing a container keep apart.
class SocketSlotPrefix {
 public:
  static std::string get() {
    std::lock_guard lock(mutex());
    return value();
  }
  static void set(std::string prefix) {
    std::lock_guard lock(mutex());
    value() = std::move(prefix);
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::string& value() {
    static std::string v;
    return v;
  }
};

inline std::string socketSlotPrefix() {
  return SocketSlotPrefix::get();
}

}  // namespace vx
