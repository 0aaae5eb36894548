#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

// Small readers shared by the reply models: the server sends every value as
// element text, and each model turns those texts into fields by one of a few
// fixed rules.
namespace vx::replytext {

using Record = std::map<std::string, std::string>;

// An optional "+" or "-" followed by decimal digits only, within the signed
// 64-bit range; anything else (blanks, "0x10", "1.5", "") is no number.
std::optional<std::int64_t> parseSignedDecimal(std::string_view text);

// The child elements of each element at `path` below `parent`, as name to text,
// in document order; a later child of the same name wins.
std::vector<Record> childRecords(const pugi::xml_node& parent, const char* path);

// The reply as text, for the error messages that quote an unexpected reply.
std::string documentText(const pugi::xml_node& document);

// Parses a reply body; a body that is not XML gives a document without
// elements. Document type declarations are never read, so no entity the
// server declares is ever expanded.
pugi::xml_document parseBody(std::string_view body);

// The text of commands/command/<name>, the shape of most command replies;
// none when the element is missing.
std::optional<std::string> commandText(const pugi::xml_node& document, const char* name);

inline std::string text(const Record& record, const std::string& key) {
  const auto found = record.find(key);
  return found == record.end() ? std::string() : found->second;
}

inline std::optional<std::string> optionalText(const Record& record, const std::string& key) {
  const auto found = record.find(key);
  if (found == record.end()) return std::nullopt;
  return found->second;
}

// True exactly when the element is present and its text is "1".
inline bool flag(const Record& record, const std::string& key) {
  return text(record, key) == "1";
}

inline std::int64_t number(const Record& record, const std::string& key, std::int64_t fallback) {
  return parseSignedDecimal(text(record, key)).value_or(fallback);
}

// True when the text reads as a decimal integer equal to 1 ("01" and "+1" too).
inline bool numericFlag(const Record& record, const std::string& key) {
  return parseSignedDecimal(text(record, key)) == 1;
}

}  // namespace vx::replytext
