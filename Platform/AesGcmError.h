#pragma once

#include <stdexcept>
#include <string>

namespace vx::platform {

// A failure of the AES-GCM routines.
class AesGcmError : public std::runtime_error {
 public:
  enum class Code {
    incorrectKeySize,
    // A combined box shorter than nonce and tag, or a nonce of the wrong size.
    incorrectParameterSize,
    // The box was tampered with or sealed under another key.
    authenticationFailure,
    underlyingCryptoError,
  };

  explicit AesGcmError(Code code);

  Code code() const { return code_; }

 private:
  Code code_;
};

}  // namespace vx::platform
