#include "Common/Utilities/FatalStop.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

void fatalStop(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  std::fflush(stderr);
  // Ending through exit rather than abort lets the log writer drain its queue
  // as the process ends, so the line that explains the stop reaches the log
  // file; nothing else is torn down on the way.
  std::exit(EXIT_FAILURE);
}

}  // namespace vx
