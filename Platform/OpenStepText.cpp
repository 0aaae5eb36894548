#include "Platform/OpenStepText.h"

#include "Platform/Utf8.h"

namespace vx::platform {
namespace {

// Dictionaries and arrays are read by recursion; a text nested deeper than
// any list or table needs is refused before it can exhaust the stack.
constexpr int kMostDepth = 256;

bool isUnquotedCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '/' || c == ':' || c == '.' || c == '-';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using Read = std::optional<OpenStepValue>;

OpenStepValue textValue(std::string text) {
  OpenStepValue value;
  value.text = std::move(text);
  return value;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The whole text as one value; a text that starts with a lone string and
  // goes on is a strings table.
  Read readAll() {
    Read top = object();
    if (!top || broken_) return std::nullopt;
    if (!skipSpace()) return broken_ ? std::nullopt : top;
    if (top->kind != OpenStepValue::Kind::text) return std::nullopt;
    at_ = 0;
    OpenStepValue table{OpenStepValue::Kind::dictionary};
    if (!dictionaryContent(table.entries) || skipSpace() || broken_) return std::nullopt;
    return table;
  }

 private:
  // Skips blanks and comments; false at the end of the text. An unterminated
  // comment breaks the whole text.
  bool skipSpace() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        const auto end = text_.find_first_of("\n\r", at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else if (text_.substr(at_, 2) == "/*") {
        const auto end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) broken_ = true;
        at_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  Read object() {
    if (!skipSpace() || depth_ >= kMostDepth) return std::nullopt;
    ++depth_;
    Read read = container();
    --depth_;
    return read;
  }

  Read container() {
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      OpenStepValue dictionary{OpenStepValue::Kind::dictionary};
      if (!dictionaryContent(dictionary.entries) || !skipSpace() || text_[at_] != '}') {
        return std::nullopt;
      }
      ++at_;
      return dictionary;
    }
    if (c == '(') return array();
    if (c == '<') return data();
    auto string = text();
    if (!string) return std::nullopt;
    return textValue(std::move(*string));
  }

  // Entries "key = value;" (or "key;", whose value is the key) up to a
  // closing brace or the end of the text, which the caller checks.
  bool dictionaryContent(std::vector<OpenStepValue::Entry>& entries) {
    for (;;) {
      if (!skipSpace() || !startsText()) return true;
      auto key = text();
      if (!key || !skipSpace()) return false;
      Read value;
      if (text_[at_] == ';') {
        value = textValue(*key);
      } else if (text_[at_] == '=') {
        ++at_;
        value = object();
        if (!value) return false;
      } else {
        return false;
      }
      entries.push_back({std::move(*key), std::move(*value)});
      if (!skipSpace() || text_[at_] != ';') return false;
      ++at_;
    }
  }

  // Elements separated by commas; a comma may also follow the last one.
  Read array() {
    ++at_;
    OpenStepValue array{OpenStepValue::Kind::array};
    if (!skipSpace()) return std::nullopt;
    while (text_[at_] != ')') {
      Read item = object();
      if (!item || !skipSpace()) return std::nullopt;
      array.items.push_back(std::move(*item));
      if (text_[at_] == ',') {
        ++at_;
        if (!skipSpace()) return std::nullopt;
      } else if (text_[at_] != ')') {
        return std::nullopt;
      }
    }
    ++at_;
    return array;
  }

  Read data() {
    ++at_;
    OpenStepValue bytes{OpenStepValue::Kind::data};
    for (;;) {
      if (!skipSpace()) return std::nullopt;
      if (text_[at_] == '>') break;
      const int high = hexValue(text_[at_]);
      const int low = at_ + 1 < text_.size() ? hexValue(text_[at_ + 1]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      bytes.data.push_back(static_cast<std::uint8_t>(high * 16 + low));
      at_ += 2;
    }
    ++at_;
    return bytes;
  }

  bool startsText() const {
    const char c = text_[at_];
    return c == '"' || c == '\'' || isUnquotedCharacter(c);
  }

  // A quoted or unquoted string. Texts are handed on as C strings, so a text
  // that holds a NUL character is not read at all.
  std::optional<std::string> text() {
    if (at_ >= text_.size() || !startsText()) return std::nullopt;
    const char quote = text_[at_];
    if (quote != '"' && quote != '\'') {
      const std::size_t start = at_;
      while (at_ < text_.size() && isUnquotedCharacter(text_[at_])) ++at_;
      return std::string(text_.substr(start, at_ - start));
    }
    ++at_;
    std::string out;
    while (at_ < text_.size() && text_[at_] != quote) {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size() || !escape(out)) return std::nullopt;
        continue;
      }
      if (c == '\0') return std::nullopt;
      out += c;
    }
    if (at_ >= text_.size()) return std::nullopt;
    ++at_;
    return out;
  }

  bool escape(std::string& out) {
    const char c = text_[at_++];
    switch (c) {
      case 'a':
        out += '\a';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'v':
        out += '\v';
        return true;
      case 'U':
      case 'u':
        return unicodeEscape(out);
      default:
        break;
    }
    if (c >= '0' && c <= '7') {
      int value = c - '0';
      for (int digits = 1; digits < 3 && at_ < text_.size(); ++digits) {
        const char next = text_[at_];
        if (next < '0' || next > '7') break;
        value = value * 8 + (next - '0');
        ++at_;
      }
      // Beyond ASCII an octal escape names a character of the old NeXT
      // encoding, which is not read here.
      if (value == 0 || value > 0x7F) return false;
      out += static_cast<char>(value);
      return true;
    }
    if (c == '\0') return false;
    out += c;
    return true;
  }

  // Up to four hex digits after \U: one UTF-16 unit.
  std::optional<char32_t> utf16Unit() {
    char32_t unit = 0;
    int digits = 0;
    for (; digits < 4 && at_ < text_.size(); ++digits) {
      const int value = hexValue(text_[at_]);
      if (value < 0) break;
      unit = unit * 16 + static_cast<char32_t>(value);
      ++at_;
    }
    if (digits == 0) return std::nullopt;
    return unit;
  }

  // A character outside the basic plane comes as two escaped surrogates.
  bool unicodeEscape(std::string& out) {
    auto unit = utf16Unit();
    if (!unit || *unit == 0) return false;
    char32_t point = *unit;
    if (point >= 0xD800 && point <= 0xDBFF) {
      if (text_.substr(at_, 2) != "\\U" && text_.substr(at_, 2) != "\\u") return false;
      at_ += 2;
      auto low = utf16Unit();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
    } else if (point >= 0xDC00 && point <= 0xDFFF) {
      return false;
    }
    appendUtf8(point, out);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  bool broken_ = false;
};

}  // namespace

std::optional<OpenStepValue> readOpenStepText(std::string_view text) {
  // An editor may have put the byte-order mark of UTF-8 in front.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return Reader(text).readAll();
}

}  // namespace vx::platform
