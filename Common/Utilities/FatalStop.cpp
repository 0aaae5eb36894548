#include "Common/Utilities/FatalStop.h"

#include <cstdio>
#include <cstdlib>

#include "Common/Utilities/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VX_LEAK_CHECK_BEFORE_EXIT 1
#endif

namespace vx {

void fatalStop(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  // The line that explains the stop reaches the log file too.
  endProcessNow(EXIT_FAILURE);
}

void endProcessNow(int status) {
  writeOutQueuedLogLines();
  std::fflush(nullptr);
#ifdef VX_LEAK_CHECK_BEFORE_EXIT
  // _Exit skips the leak check that a sanitizer build makes at exit: made here, the
  // tests that run the whole process still find what it leaked.
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace vx
