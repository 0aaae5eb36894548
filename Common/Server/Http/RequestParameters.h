#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// The key–value set of one request: keys are distinct; setting a key again
// replaces its value in place. Iteration follows first insertion.
class RequestParameters {
 public:
  using Entry = std::pair<std::string, std::string>;

  void set(const std::string& key, std::string value);
  // Sets the key only when a value is given.
  void setIfGiven(const std::string& key, const std::optional<std::string>& value);
  void merge(const RequestParameters& other);

  std::optional<std::string> value(const std::string& key) const;
  bool contains(const std::string& key) const { return value(key).has_value(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // application/x-www-form-urlencoded (also the query form).
  std::string formEncoded() const;
  static std::string percentEncode(const std::string& text);

 private:
  std::vector<Entry> entries_;
};

}  // namespace vx
