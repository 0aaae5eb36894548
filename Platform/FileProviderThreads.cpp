#include "Platform/FileProviderThreads.h"

#include "Platform/Executors.h"

namespace vx::platform {

boost::asio::thread_pool& fileProviderThreads() {
  // Never destroyed: answers may still be posted while the process ends.
  static auto* pool = newProcessThreadPool(2);
  return *pool;
}

}  // namespace vx::platform
