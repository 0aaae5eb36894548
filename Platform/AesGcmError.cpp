/*
 * Turns an AES-GCM error code into the fixed text that what() returns, and keeps the code beside
 * it for callers to test.
 */
#include "Platform/AesGcmError.h"

namespace vx::platform {

namespace {

std::string describe(AesGcmError::Code code) {
  switch (code) {
    case AesGcmError::Code::incorrectKeySize:
      return "AES-GCM error: incorrect key size";
    case AesGcmError::Code::incorrectParameterSize:
      return "AES-GCM error: incorrect parameter size";
    case AesGcmError::Code::authenticationFailure:
      return "AES-GCM error: authentication failure";
    case AesGcmError::Code::underlyingCryptoError:
      // Leaves the switch, so a value outside the enumeration would get the same text.
      break;
  }
  return "AES-GCM error: underlying crypto library failure";
}

}  // namespace

AesGcmError::AesGcmError(Code code) : std::runtime_error(describe(code)), code_(code) {}

}  // namespace vx::platform
