#pragma once

#include <optional>
#include <string>

namespace vx {

// The listing sort order; raw values 0, 1 and 2 only.
enum class FileSort { name = 0, date = 1, size = 2 };

// No FileSort for any other raw value.
inline std::optional<FileSort> fileSortFromRaw(long raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<FileSort>(raw);
}

inline std::string fileSortText(FileSort sort) {
  switch (sort) {
    case FileSort::name:
      return "name";
    case FileSort::date:
      return "date";
    case FileSort::size:
      break;
  }
  return "size";
}

}  // namespace vx
