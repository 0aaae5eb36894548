#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>

namespace vx {

// Waits `delay` on the calling coroutine's executor without holding a thread;
// a cancelled wait ends with the timer's cancellation failure.
boost::asio::awaitable<void> sleepFor(std::chrono::nanoseconds delay);

}  // namespace vx
