#pragma once

#include <string>

namespace vx {

// Ends the process abnormally at once after writing the message to standard
// error and flushing the log files. For failures at start-up that leave no
// service.
[[noreturn]] void fatalStop(const std::string& message);

}  // namespace vx
