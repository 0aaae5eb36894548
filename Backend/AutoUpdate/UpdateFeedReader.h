#pragma once

#include <string>
#include <string_view>

#include "Backend/AutoUpdate/JwtData.h"

namespace vx {

// Reads a downloaded update feed: UTF-8, trimmed, a compact JWS of three
// base64url parts whose ES256 signature must verify under the pinned
// update-signing key before any claim is read. Every failure throws with its
// text ("Decoding JWT utf8 failed" for bytes that are no UTF-8).
class UpdateFeedReader {
 public:
  // The public key in PEM; one that is no P-256 key, or none, fails every read.
  explicit UpdateFeedReader(std::string signingKeyPem);

  JwtData read(std::string_view download) const;

 private:
  void verify(const std::string& token) const;

  std::string signingKeyPem_;
  bool keyUsable_ = false;
};

}  // namespace vx
