/*
 * Orders two version texts by turning each into a list of integers and comparing the lists from
 * the left. Odd text raises no error but counts as zero: "1.10-beta" becomes 1, 0 and so ranks
 * below 1.9.
 */
#include "Backend/AutoUpdate/VersionComparison.h"

#include <algorithm>
#include <charconv>

#include "Common/Utilities/UnicodeWhitespace.h"

namespace vx {
namespace {

bool isVersionLetter(char c) {
  return c == 'v' || c == 'V';
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// An optional single sign, then one or more ASCII digits and nothing else.
std::int64_t componentValue(std::string_view piece) {
  std::string_view digits = piece;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return 0;
  // from_chars reads a leading minus itself but no plus.
  std::string_view number = piece.front() == '+' ? digits : piece;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A number too large for 64 bits arrives here as an error and gives 0, not a wrapped value.
  if (error != std::errc() || end != number.data() + number.size()) return 0;
  return value;
}

}  // namespace

std::vector<std::int64_t> versionComponents(std::string_view version) {
  while (!version.empty() && isVersionLetter(version.front())) version.remove_prefix(1);
  while (!version.empty() && isVersionLetter(version.back())) version.remove_suffix(1);
  // Since letters are stripped before whitespace, " v1.2" keeps its v and reads as 0, 2.
  version = trimmingWhitespaceAndNewlines(version);
  std::vector<std::int64_t> components;
  std::size_t start = 0;
  // After the last piece `start` is one past the size, which ends the loop. "1..2" gives 1, 2, as
  // the empty piece is not added.
  while (start <= version.size()) {
    std::size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    if (dot > start) components.push_back(componentValue(version.substr(start, dot - start)));
    start = dot + 1;
  }
  return components;
}

VersionOrder compareVersions(std::string_view a, std::string_view b) {
  const auto left = versionComponents(a);
  const auto right = versionComponents(b);
  const std::size_t length = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < length; ++i) {
    // For 1.2 against 1.2.1, index 2 compares the padded 0 with 1 and gives lower.
    const std::int64_t x = i < left.size() ? left[i] : 0;
    const std::int64_t y = i < right.size() ? right[i] : 0;
    if (x < y) return VersionOrder::lower;
    if (x > y) return VersionOrder::higher;
  }
  return VersionOrder::same;
}

}  // namespace vx
