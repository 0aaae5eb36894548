#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The textual form of a reply record in the info lines: the type, then every
// field name with its value, "Type(name: "text", count: 3, flag: true, gone: none)".
class RecordDescription {
 public:
  explicit RecordDescription(std::string_view type);

  RecordDescription& text(std::string_view name, const std::string& value);
  RecordDescription& text(std::string_view name, const std::optional<std::string>& value);
  RecordDescription& number(std::string_view name, std::int64_t value);
  RecordDescription& number(std::string_view name, const std::optional<std::int64_t>& value);
  RecordDescription& flag(std::string_view name, bool value);
  RecordDescription& flag(std::string_view name, const std::optional<bool>& value);
  // A nested record or list, already in its textual form.
  RecordDescription& raw(std::string_view name, const std::string& description);

  // Each element's description(), in order, between brackets.
  template <class T>
  static std::string list(const std::vector<T>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) text += ", ";
      text += items[i].description();
    }
    return text + "]";
  }

  std::string str() const { return text_ + ")"; }

 private:
  RecordDescription& field(std::string_view name, const std::string& value);

  std::string text_;
  bool first_ = true;
};

}  // namespace vx
