/*
 * Converts bytes to padded base64 and back with OpenSSL's block functions. Decoding checks length,
 * padding and characters before the library sees the text. The URL-safe form is rewritten to the
 * standard alphabet and then takes the same path.
 */
#include "Platform/Base64.h"

#include <openssl/evp.h>

namespace vx::platform {

namespace {

bool isAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string Base64::encode(std::span<const std::uint8_t> bytes) {
  // Four characters per started group of three: 4 bytes give 4 * (6 / 3) = 8.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  if (!bytes.empty()) {
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                    static_cast<int>(bytes.size()));
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64::decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  }
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!isAlphabet(text[i])) {
      return std::nullopt;
    }
  }
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
  if (!text.empty()) {
    const int decoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (decoded < 0) {
      return std::nullopt;
    }
  }
  // The library decodes "=" as zero bits, so "Zg==" yields 3 bytes, of which the last 2 are cut.
  bytes.resize(bytes.size() - padding);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> Base64::decodeURLSafe(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    if (c == '+' || c == '/') return std::nullopt;
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (standard.size() % 4 != 0) standard.push_back('=');
  // A text of 5 characters has gained three "=", and decode() refuses the first of them as outside
  // the alphabet.
  return decode(standard);
}

}  // namespace vx::platform
