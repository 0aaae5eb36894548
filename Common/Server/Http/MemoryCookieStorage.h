#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Server/Http/HTTPCookie.h"

namespace vx {

// The cookie jar of one server session and the generation of its cookie set.
struct StoredCookies {
  std::int64_t cookieGeneration = 0;
  std::vector<HTTPCookie> cookies;
};

// The session's cookie storage: every reply's cookies land here and every
// request sends all of them, whatever its host, path or scheme; the requests of
// a session all go to the one server. Its persisted form is the COOKIES setting:
// [generation, [[key, value, key, value, ...], ...]].
class MemoryCookieStorage {
 public:
  MemoryCookieStorage() = default;
  // A jar loaded from a COOKIES value; throws like `load`.
  explicit MemoryCookieStorage(const std::string& jsonString);
  virtual ~MemoryCookieStorage() = default;
  MemoryCookieStorage(const MemoryCookieStorage&) = delete;
  MemoryCookieStorage& operator=(const MemoryCookieStorage&) = delete;

  // Replaces a cookie of the same name, domain and path (the new one goes to
  // the end); the Secure property is not kept.
  void setCookie(const HTTPCookie& cookie);
  void deleteCookie(const HTTPCookie& cookie);
  void storeCookies(const std::vector<HTTPCookie>& cookies);
  // Calls the handler once, on the calling thread, after the lock is released.
  void getCookiesForTask(const std::function<void(std::vector<HTTPCookie>)>& handler) const;
  std::vector<HTTPCookie> cookies() const;
  std::vector<HTTPCookie> cookiesForURL(const std::string& url) const;

  // The whole jar as the COOKIES value.
  virtual std::string jsonString() const;
  // Replaces generation and cookies with those of a COOKIES value; on failure
  // the jar keeps what it had.
  virtual void load(const std::string& jsonString);

  std::int64_t cookieGeneration() const;
  void setCookieGeneration(std::int64_t generation);
  std::size_t cookieCount() const;

  // Guards `storedCookies`; callers that touch the field directly hold it.
  mutable std::mutex lock;
  StoredCookies storedCookies;
  // Set after a successful login or two-factor step.
  std::atomic<bool> allGood{false};
};

}  // namespace vx
