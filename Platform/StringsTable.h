#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

// One ".strings" table of localised texts: UTF-8 lines of the form
//   "KEY" = "text";
// in the old-style text format of property lists (comments and escapes as
// readOpenStepText reads them). A table with a syntax error, or with a value
// that is no text, holds nothing, as the platform's reader does.
class StringsTable {
 public:
  // Absent when the file cannot be read.
  static std::optional<StringsTable> load(const std::filesystem::path& file);
  static StringsTable parse(std::string_view text);

  std::optional<std::string> text(const std::string& key) const;
  std::size_t size() const { return texts_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace vx::platform
