#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Backend/AutoUpdate/NumericDate.h"

namespace vx {

// A JSON object whose fields are read strictly: a missing key or a value of
// another JSON type fails with a JsonFieldError naming the key; keys nobody
// asks for are ignored.
class JsonFields {
 public:
  // `what` begins every failure text ("JWT claims", "Update result").
  JsonFields(const nlohmann::json& object, std::string what);

  std::string text(const char* key) const;
  bool boolean(const char* key) const;
  double number(const char* key) const;
  // A number of seconds since `origin` that a `Date` can hold.
  template <class Date = std::chrono::system_clock::time_point>
  Date date(const char* key, std::chrono::sys_seconds origin) const {
    auto date = dateFromSeconds<Date>(number(key), origin);
    if (!date) fail(key, "is no date that can be held");
    return *date;
  }
  // None for an absent key and for null.
  std::optional<std::vector<std::string>> optionalTexts(const char* key) const;

  // The object parsed from UTF-8 bytes; a syntax error fails with the parser's text.
  static nlohmann::json parse(std::string_view bytes, const std::string& what);

 private:
  const nlohmann::json& value(const char* key) const;
  [[noreturn]] void fail(const char* key, const std::string& problem) const;

  const nlohmann::json& object_;
  std::string what_;
};

class JsonFieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vx
