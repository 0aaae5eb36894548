#include "Backend/FatalStop.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

namespace vx {

void fatalStop(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  std::fflush(stderr);
  // The log files are written asynchronously; the line that explains the stop
  // must reach them before the process ends.
  spdlog::shutdown();
  std::abort();
}

}  // namespace vx
