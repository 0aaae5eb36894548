/*
 * Carries SQLite's result code beside the message that what() returns.
 */
#include "Platform/SqliteError.h"

namespace vx::platform {

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

}  // namespace vx::platform
