#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vx::platform {

// An AES-GCM sealed message: 12-byte nonce, ciphertext as long as the
// plaintext, 16-byte tag. Its combined form is the three joined in that order.
struct AesGcmSealedBox {
  static constexpr std::size_t nonceSize = 12;
  static constexpr std::size_t tagSize = 16;

  std::vector<std::uint8_t> nonce;
  std::vector<std::uint8_t> ciphertext;
  std::vector<std::uint8_t> tag;

  std::vector<std::uint8_t> combined() const;
};

// Splits a combined box; fewer than 28 bytes fail with AesGcmError
// incorrectParameterSize.
AesGcmSealedBox makeSealedBox(std::span<const std::uint8_t> combined);

}  // namespace vx::platform
