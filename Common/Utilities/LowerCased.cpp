/*
 * Lowercases UTF-8 text one code point at a time, using a C library locale that is created once
 * and shared by later calls.
 */
#include "Common/Utilities/LowerCased.h"

#include <locale.h>
#include <wctype.h>

#include "Common/Utilities/Utf8CodePoint.h"

namespace vx {
namespace {

// A locale whose character classes know every Unicode letter, made once.
locale_t unicodeLocale() {
  static locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made != static_cast<locale_t>(0) ? made : newlocale(LC_CTYPE_MASK, "C", 0);
  }();
  return locale;
}

}  // namespace

std::string lowercased(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    auto point = Utf8CodePoint::at(utf8, at);
    if (!point) {
      // Copies just this one byte, so decoding resumes at the very next one.
      out += utf8[at++];
      continue;
    }
    auto lower = towlower_l(static_cast<wint_t>(point->value), unicodeLocale());
    // The lower-case form may take a different number of bytes, hence the separate output string.
    Utf8CodePoint::append(static_cast<char32_t>(lower), out);
    at += point->length;
  }
  return out;
}

}  // namespace vx
