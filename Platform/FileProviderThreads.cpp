#include "Platform/FileProviderThreads.h"

namespace vx::platform {

boost::asio::thread_pool& fileProviderThreads() {
  // Never destroyed: answers may still be posted while the process ends.
  static auto* pool = new boost::asio::thread_pool(2);
  return *pool;
}

}  // namespace vx::platform
