#include "Common/Utilities/FatalStop.h"

#include <cstdio>
#include <cstdlib>

#include "Common/Utilities/Log.h"

namespace vx {

void fatalStop(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  // The line that explains the stop reaches the log file too.
  endProcessNow(EXIT_FAILURE);
}

void endProcessNow(int status) {
  writeOutQueuedLogLines();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace vx
