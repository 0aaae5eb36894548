#include "Backend/AutoUpdate/UpdateFileThread.h"

#include <boost/asio/thread_pool.hpp>

#include "Platform/Executors.h"
#include "Platform/FileContents.h"

namespace vx {

boost::asio::any_io_executor updateFileThread() {
  // Never freed: file work may still run while the process ends.
  static auto* pool = new boost::asio::thread_pool(1);
  return pool->get_executor();
}

boost::asio::awaitable<std::string> contentsOfUpdateFile(std::filesystem::path file) {
  auto read = [file = std::move(file)] {
    return platform::fileContents(file);
  };
  auto reading = platform::runOn(updateFileThread(), std::move(read));
  co_return co_await std::move(reading);
}

}  // namespace vx
