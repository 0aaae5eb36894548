/*
 * Reads a whole file into memory and hands it to parse(), which turns the dictionary from
 * readOpenStepText into the map that text() searches.
 */
#include "Platform/StringsTable.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "Platform/OpenStepText.h"

namespace vx::platform {

std::optional<StringsTable> StringsTable::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets failbit on `text`, not on `in`, so it still reaches parse().
  if (in.bad()) return std::nullopt;
  return parse(text.str());
}

StringsTable StringsTable::parse(std::string_view text) {
  auto read = readOpenStepText(text);
  if (!read || read->kind != OpenStepValue::Kind::dictionary) return {};
  StringsTable table;
  for (auto& [key, value] : read->entries) {
    // Returns a new table, dropping the entries already moved into `table`.
    if (value.kind != OpenStepValue::Kind::text) return {};
    table.texts_.insert_or_assign(std::move(key), std::move(value.text));
  }
  return table;
}

std::optional<std::string> StringsTable::text(const std::string& key) const {
  const auto found = texts_.find(key);
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vx::platform
