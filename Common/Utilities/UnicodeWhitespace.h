#pragma once

#include <string>
#include <string_view>

namespace vx {

// The Unicode whitespace-and-newline set: the separators (general categories
// Zs, Zl, Zp, among them U+00A0 and U+2028), the tab, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t codePoint);

// The text without the members of the set at its two ends. Bytes that are no
// well-formed UTF-8 belong to no set and stop the trimming.
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// The text without any member of the set, wherever it stands.
std::string removingWhitespaceAndNewlines(std::string_view text);

}  // namespace vx
