#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <string>

namespace vx {

// The thread on which the update check reads and digests its downloads, so
// that no coroutine thread waits for the disk.
boost::asio::any_io_executor updateFileThread();

// The whole content of a downloaded file, read on that thread.
boost::asio::awaitable<std::string> contentsOfUpdateFile(std::filesystem::path file);

}  // namespace vx
