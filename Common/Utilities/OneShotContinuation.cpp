#include "Common/Utilities/OneShotContinuation.h"

#include <cstdio>
#include <cstdlib>

#include "Common/Utilities/Log.h"

namespace vx::detail {

void continuationResumedTwice(const std::string& what) {
  const std::string message = "Fatal error: " + what + " was resumed a second time";
  logError(message);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vx::detail
