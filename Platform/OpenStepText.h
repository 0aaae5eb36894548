#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// A value of the old-style (OpenStep) text format that property lists and
// ".strings" tables are written in. Every scalar of the format is text.
struct OpenStepValue {
  struct Entry;
  enum class Kind { text, data, array, dictionary };

  Kind kind = Kind::text;
  std::string text;
  std::vector<std::uint8_t> data;
  std::vector<OpenStepValue> items;
  // In the order of the text, a repeated key as often as it appears.
  std::vector<Entry> entries;
};

struct OpenStepValue::Entry {
  std::string key;
  OpenStepValue value;
};

// Reads the whole of a UTF-8 text, with or without its byte-order mark:
// dictionaries "{ key = value; }" (an entry "key;" has the key as its value),
// arrays "( a, b, )", quoted or unquoted strings with the escapes \" \\ \a \b
// \f \n \r \t \v, octal \ooo up to \177 and \Uxxxx (UTF-16 units), "<0fa1>"
// data, and // and /* */ comments. A text of entries without braces is a
// strings table, read as one dictionary. None when the text is malformed,
// holds a NUL character or nests more than 256 levels deep.
std::optional<OpenStepValue> readOpenStepText(std::string_view text);

}  // namespace vx::platform
