#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vx::platform {

// A 256-bit AES key.
class AesGcmKey {
 public:
  static constexpr std::size_t size = 32;

  // Fails with AesGcmError incorrectKeySize unless given exactly 32 bytes.
  explicit AesGcmKey(std::span<const std::uint8_t> bytes);
  static AesGcmKey random();

  std::span<const std::uint8_t, size> bytes() const { return bytes_; }
  bool operator==(const AesGcmKey&) const = default;

 private:
  AesGcmKey() = default;
  std::array<std::uint8_t, size> bytes_{};
};

}  // namespace vx::platform
