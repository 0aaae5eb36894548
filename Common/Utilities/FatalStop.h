#pragma once

#include <string>

namespace vx {

// Ends the process at once with a failure status after writing the message to
// standard error; the log lines written before reach the log files. For
// failures at start-up that leave no service.
[[noreturn]] void fatalStop(const std::string& message);

}  // namespace vx
