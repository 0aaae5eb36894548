#pragma once

#include <string>

namespace vx {

// Ends the process at once with a failure status after writing the message to
// standard error; the log lines written before reach the log files. For
// failures at start-up that leave no service.
[[noreturn]] void fatalStop(const std::string& message);

// Ends the process at once with the status, after the queued log lines and
// standard output have been written. No exit handler or destructor of a
// static object runs: the process's other threads (the worker pool, the REST
// client's transfers, gRPC's own) may still be at work, and tearing down what
// they use behind their backs (OpenSSL's locks among them) could crash the
// end of an orderly stop.
[[noreturn]] void endProcessNow(int status);

}  // namespace vx
