#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/AesGcmKey.h"
#include "Platform/AesGcmSealedBox.h"

namespace vx::platform {

// AES-256-GCM without associated data, through OpenSSL.
class AesGcm {
 public:
  // Seals under a fresh random nonce.
  static AesGcmSealedBox seal(const AesGcmKey& key, std::span<const std::uint8_t> plaintext);
  // Fails with AesGcmError authenticationFailure when the box does not verify.
  static std::vector<std::uint8_t> open(const AesGcmKey& key, const AesGcmSealedBox& box);
  static std::vector<std::uint8_t> randomBytes(std::size_t count);
};

}  // namespace vx::platform
