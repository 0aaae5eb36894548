/*
 * Turns downloaded bytes into JwtData once their signature has been verified. read() runs the text
 * check, the split, the base64url decoding, the algorithm check and verify() in that order, and
 * parses the claims last. The key is examined once, in the constructor, and the outcome kept in
 * keyUsable_, so an unusable key shows up as an exception from verify(), after the format checks
 * have passed.
 */
#include "Backend/AutoUpdate/UpdateFeedReader.h"

#include <jwt.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "Backend/AutoUpdate/JsonFields.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Utilities/UnicodeWhitespace.h"
#include "Platform/Base64.h"
#include "Platform/Utf8.h"

namespace vx {
namespace {

// The only algorithm accepted: with a header that names another, a verifier
// could be led to check an HMAC keyed with the public key's own bytes.
constexpr const char* kAlgorithm = "ES256";

// Lets OpenSSL parse the PEM, then checks the key type and the curve name; a text it cannot read
// as a public key gives false, as does another type or curve.
bool isP256PublicKey(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  if (!key || !EVP_PKEY_is_a(key.get(), "EC")) return false;
  char group[64] = {};
  std::size_t length = 0;
  if (EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof(group),
                                     &length) != 1) {
    return false;
  }
  // OpenSSL's name for the P-256 curve is prime256v1.
  return std::string_view(group, length) == "prime256v1";
}

// Empty pieces are kept, so "a..b" gives three parts and the count is the number of separators
// plus one. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string decodedPart(std::string_view part, const char* name) {
  auto bytes = platform::Base64::decodeURLSafe(part);
  if (!bytes)
    throw CustomError(std::string("Malformed JWT: the ") + name + " is no base64url text");
  return std::string(bytes->begin(), bytes->end());
}

void requireAlgorithm(const std::string& headerBytes) {
  const nlohmann::json header = JsonFields::parse(headerBytes, "JWT header");
  JsonFields fields(header, "JWT header");
  const std::string algorithm = fields.text("alg");
  // The value comes from a header not yet verified, so dump() quotes and escapes it for the
  // message.
  if (algorithm != kAlgorithm) {
    throw CustomError("JWT algorithm " + nlohmann::json(algorithm).dump() +
                      " refused: only ES256 is accepted");
  }
}

}  // namespace

// The key check reads the member, as the parameter has been moved from by then; this needs
// signingKeyPem_ declared before keyUsable_.
UpdateFeedReader::UpdateFeedReader(std::string signingKeyPem)
    : signingKeyPem_(std::move(signingKeyPem)), keyUsable_(isP256PublicKey(signingKeyPem_)) {}

JwtData UpdateFeedReader::read(std::string_view download) const {
  if (!platform::isValidUtf8(download)) throw CustomError("Decoding JWT utf8 failed");
  // An owned copy: the parts below are views into it, and verify() needs its terminating null.
  const std::string token(trimmingWhitespaceAndNewlines(download));
  const auto parts = split(token, '.');
  if (parts.size() != 3) {
    throw CustomError("Malformed JWT: " + std::to_string(parts.size()) +
                      " parts separated by \".\" instead of 3");
  }
  const std::string header = decodedPart(parts[0], "header");
  const std::string claims = decodedPart(parts[1], "claims part");
  // The result is dropped; the call is there to reject a malformed signature part with its own
  // message.
  decodedPart(parts[2], "signature");
  requireAlgorithm(header);
  // Throws on failure, so the claims, so far only decoded, must not be parsed above this line.
  verify(token);
  return JwtData::fromJson(JsonFields::parse(claims, "JWT claims"));
}

void UpdateFeedReader::verify(const std::string& token) const {
  if (signingKeyPem_.empty()) throw CustomError("No update-signing key is configured");
  if (!keyUsable_) throw CustomError("The update-signing key is no P-256 public key");
  jwt_t* decoded = nullptr;
  // The key is always passed: without one, the library checks no signature.
  const int result = jwt_decode(&decoded, token.c_str(),
                                reinterpret_cast<const unsigned char*>(signingKeyPem_.data()),
                                static_cast<int>(signingKeyPem_.size()));
  // The library's own reading of the algorithm must agree with ours.
  const bool verified = result == 0 && decoded != nullptr && jwt_get_alg(decoded) == JWT_ALG_ES256;
  // Freed before the throw below, since nothing else owns the raw pointer.
  if (decoded != nullptr) jwt_free(decoded);
  if (!verified) throw CustomError("JWT signature verification failed");
}

}  // namespace vx
