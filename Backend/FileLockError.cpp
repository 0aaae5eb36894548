#include "Backend/FileLockError.h"

#include <cstring>

namespace vx {

FileLockError FileLockError::openError(int errorNumber) {
  return FileLockError(
      Case::OpenError, errorNumber,
      "OpenError(errno: " + std::to_string(errorNumber) + " - " + std::strerror(errorNumber) + ")");
}

}  // namespace vx
