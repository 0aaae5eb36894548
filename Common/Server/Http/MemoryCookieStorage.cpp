#include "Common/Server/Http/MemoryCookieStorage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Common/Server/Errors/CustomError.h"
#include "Platform/Utf8.h"

namespace vx {
namespace {

// The parser's own message quotes the token it stopped at, which in a jar is
// as likely as not a session cookie's value; the message of a failed load
// reaches the log and the caller's status, so only the place is given.
nlohmann::json parsed(const std::string& jsonString) {
  try {
    return nlohmann::json::parse(jsonString);
  } catch (const nlohmann::json::parse_error& e) {
    throw CustomError("COOKIES value is not valid JSON (at byte " + std::to_string(e.byte) + ")");
  }
}

StoredCookies decode(const std::string& jsonString) {
  nlohmann::json root = parsed(jsonString);
  if (!root.is_array() || root.size() != 2) {
    throw CustomError("COOKIES value is not a generation and a cookie list");
  }
  const auto& generation = root.at(0);
  if (!generation.is_number_integer()) throw CustomError("COOKIES generation is not an integer");
  // The reader keeps an integer above the signed range unsigned, and taking it
  // signed would wrap it round to a generation far below every stored one.
  if (generation.is_number_unsigned() &&
      generation.get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw CustomError("COOKIES generation lies outside the signed 64-bit range");
  }
  if (!root.at(1).is_array()) throw CustomError("COOKIES cookie list is not a list");
  StoredCookies decoded;
  decoded.cookieGeneration = generation.get<std::int64_t>();
  for (const auto& element : root.at(1)) {
    if (!element.is_array() || element.size() % 2 != 0) {
      throw CustomError("COOKIES cookie is not a list of key and value pairs");
    }
    HTTPCookie::Properties properties;
    for (std::size_t i = 0; i < element.size(); i += 2) {
      properties[element.at(i).get<std::string>()] = element.at(i + 1).get<std::string>();
    }
    auto cookie = HTTPCookie::fromProperties(std::move(properties));
    if (!cookie) throw CustomError("Cannot set cookie properties");
    decoded.cookies.push_back(std::move(*cookie));
  }
  return decoded;
}

}  // namespace

MemoryCookieStorage::MemoryCookieStorage(const std::string& jsonString) {
  load(jsonString);
}

void MemoryCookieStorage::setCookie(const HTTPCookie& cookie) {
  HTTPCookie::Properties properties = cookie.properties();
  properties.erase(HTTPCookie::secureKey);
  auto stored = HTTPCookie::fromProperties(std::move(properties));
  std::lock_guard guard(lock);
  auto& list = storedCookies.cookies;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const HTTPCookie& c) { return c.sameIdentity(cookie); }),
             list.end());
  list.push_back(stored ? *stored : cookie);
}

void MemoryCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard guard(lock);
  auto& list = storedCookies.cookies;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const HTTPCookie& c) { return c.sameIdentity(cookie); }),
             list.end());
}

void MemoryCookieStorage::storeCookies(const std::vector<HTTPCookie>& cookies) {
  for (const auto& cookie : cookies) setCookie(cookie);
}

void MemoryCookieStorage::getCookiesForTask(
    const std::function<void(std::vector<HTTPCookie>)>& handler) const {
  handler(cookies());
}

std::vector<HTTPCookie> MemoryCookieStorage::cookies() const {
  std::lock_guard guard(lock);
  return storedCookies.cookies;
}

std::vector<HTTPCookie> MemoryCookieStorage::cookiesForURL(const std::string&) const {
  return cookies();
}

std::string MemoryCookieStorage::jsonString() const {
  std::lock_guard guard(lock);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& cookie : storedCookies.cookies) {
    nlohmann::json pairs = nlohmann::json::array();
    for (const auto& [key, value] : cookie.properties()) {
      pairs.push_back(key);
      pairs.push_back(value);
    }
    list.push_back(std::move(pairs));
  }
  nlohmann::json root = nlohmann::json::array({storedCookies.cookieGeneration, std::move(list)});
  try {
    return root.dump();
  } catch (const nlohmann::json::type_error& e) {
    // A server may set a cookie whose bytes are no UTF-8; the stored value must be text.
    if (e.id == 316) throw CustomError("Error encoding JSON as UTF-8 String");
    throw;
  }
}

void MemoryCookieStorage::load(const std::string& jsonString) {
  if (!platform::isValidUtf8(jsonString)) throw CustomError("Error UTF-8 encoding String");
  std::lock_guard guard(lock);
  StoredCookies decoded = decode(jsonString);
  storedCookies = std::move(decoded);
}

std::int64_t MemoryCookieStorage::cookieGeneration() const {
  std::lock_guard guard(lock);
  return storedCookies.cookieGeneration;
}

void MemoryCookieStorage::setCookieGeneration(std::int64_t generation) {
  std::lock_guard guard(lock);
  storedCookies.cookieGeneration = generation;
}

std::size_t MemoryCookieStorage::cookieCount() const {
  std::lock_guard guard(lock);
  return storedCookies.cookies.size();
}

}  // namespace vx
