/*
 * Keeps request parameters in a vector that is searched from the front, so their order survives
 * into the encoded text. Every write goes through set, which keeps the keys distinct.
 */
#include "Common/Server/Http/RequestParameters.h"

namespace vx {

void RequestParameters::set(const std::string& key, std::string value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

void RequestParameters::setIfGiven(const std::string& key,
                                   const std::optional<std::string>& value) {
  if (value) set(key, *value);
}

// The other set wins on shared keys: merging b=3, c=4 into a=1, b=2 gives a=1, b=3, c=4.
void RequestParameters::merge(const RequestParameters& other) {
  for (const auto& [key, value] : other.entries_) set(key, value);
}

std::optional<std::string> RequestParameters::value(const std::string& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return entry.second;
  }
  return std::nullopt;
}

std::string RequestParameters::percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  // Works on bytes, not characters: a UTF-8 "é" becomes "%C3%A9", and a space "%20". The unsigned
  // type keeps both table indexes within 0 to 15 for bytes above 0x7F.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0F];
    }
  }
  return encoded;
}

std::string RequestParameters::formEncoded() const {
  std::string body;
  for (const auto& [key, value] : entries_) {
    // Each entry adds at least "=", so an empty body means the first entry.
    if (!body.empty()) body += '&';
    body += percentEncode(key) + '=' + percentEncode(value);
  }
  return body;
}

}  // namespace vx
