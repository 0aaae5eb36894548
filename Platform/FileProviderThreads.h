#pragma once

#include <boost/asio/thread_pool.hpp>

namespace vx::platform {

// The threads on which the File Provider stand-in answers its callers, as the
// framework calls back on threads of its own, never on the caller's.
boost::asio::thread_pool& fileProviderThreads();

}  // namespace vx::platform
