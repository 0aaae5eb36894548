#include "Platform/StringsTable.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace vx::platform {

namespace {

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool isSurrogate(char32_t code, char32_t first) {
  return code >= first && code < first + 0x400;
}

// Reads the table's tokens; any syntax error makes the whole text invalid.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  }

  bool atEnd() {
    skipSpaceAndComments();
    return at_ >= text_.size();
  }
  // An unterminated comment.
  bool broken() const { return broken_; }
  bool expect(char c) {
    skipSpaceAndComments();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  std::optional<std::string> string() {
    skipSpaceAndComments();
    if (at_ < text_.size() && text_[at_] == '"') return quoted();
    return bare();
  }

 private:
  void skipSpaceAndComments() {
    while (at_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        const auto end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else if (text_.substr(at_, 2) == "/*") {
        const auto end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) {
          broken_ = true;
          at_ = text_.size();
          return;
        }
        at_ = end + 2;
      } else {
        return;
      }
    }
  }
  std::optional<std::string> bare() {
    const auto start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                  text_[at_] == '_' || text_[at_] == '.' || text_[at_] == '-')) {
      ++at_;
    }
    if (at_ == start) return std::nullopt;
    return std::string(text_.substr(start, at_ - start));
  }
  std::optional<std::string> quoted() {
    std::string out;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escaped = text_[at_++];
      switch (escaped) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'U':
        case 'u':
          if (!unicode(out)) return std::nullopt;
          break;
        default:
          out += escaped;
      }
    }
    return std::nullopt;
  }
  std::optional<char32_t> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return static_cast<char32_t>(value);
  }
  // A character outside the basic plane comes as two escaped surrogates.
  bool unicode(std::string& out) {
    const auto code = hex4();
    if (!code) return false;
    if (!isSurrogate(*code, 0xD800)) {
      if (isSurrogate(*code, 0xDC00)) return false;
      appendUtf8(out, *code);
      return true;
    }
    if (text_.substr(at_, 2) != "\\U" && text_.substr(at_, 2) != "\\u") return false;
    at_ += 2;
    const auto low = hex4();
    if (!low || !isSurrogate(*low, 0xDC00)) return false;
    appendUtf8(out, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

}  // namespace

std::optional<StringsTable> StringsTable::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return parse(text.str());
}

StringsTable StringsTable::parse(std::string_view text) {
  StringsTable table;
  Reader reader(text);
  while (!reader.atEnd()) {
    auto key = reader.string();
    if (!key || !reader.expect('=')) return {};
    auto value = reader.string();
    if (!value || !reader.expect(';')) return {};
    table.texts_.insert_or_assign(std::move(*key), std::move(*value));
  }
  if (reader.broken()) return {};
  return table;
}

std::optional<std::string> StringsTable::text(const std::string& key) const {
  const auto found = texts_.find(key);
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vx::platform
