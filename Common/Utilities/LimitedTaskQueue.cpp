/*
 * Hands out a fixed number of slots to coroutines and keeps the others in a line. A task first
 * calls takeSlotOrPlace; if it gets a place, it suspends in waitForSlot, where attach stores the
 * handler that release later takes out to resume it. One mutex guards the count, the line and the
 * state of each place, and handlers are posted after it is dropped.
 */
#include "Common/Utilities/LimitedTaskQueue.h"

#include <algorithm>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vx {

namespace asio = boost::asio;

// A queue without a slot would never run anything.
LimitedTaskQueue::LimitedTaskQueue(std::int64_t queueLimit)
    : queueLimit_(std::max<std::int64_t>(queueLimit, 1)) {}

asio::awaitable<void> LimitedTaskQueue::addToQueue() {
  if (auto place = takeSlotOrPlace()) co_await waitForSlot(std::move(place));
}

std::shared_ptr<LimitedTaskQueue::Place> LimitedTaskQueue::takeSlotOrPlace() {
  std::lock_guard guard(lock_);
  if (runningTasks_ < queueLimit_) {
    ++runningTasks_;
    return nullptr;
  }
  return queue_.emplace_back(std::make_shared<Place>());
}

asio::awaitable<void> LimitedTaskQueue::waitForSlot(std::shared_ptr<Place> place) {
  auto initiation = [this, &place](auto handler) {
    boost::asio::any_io_executor executor = asio::get_associated_executor(handler);
    attach(place, Waiting{std::move(executor), Handler(std::move(handler))});
  };
  auto token = asio::use_awaitable;
  co_await asio::async_initiate<decltype(token), void()>(std::move(initiation), token);
}

void LimitedTaskQueue::attach(const std::shared_ptr<Place>& place, Waiting waiting) {
  {
    std::lock_guard guard(lock_);
    // A place already granted has left the line, so no later release would find this handler;
    // attach must resume it itself.
    if (!place->granted) {
      place->waiting.emplace(std::move(waiting));
      return;
    }
  }
  resume(std::move(waiting));
}

void LimitedTaskQueue::release() {
  // Built in place: any_completion_handler's move assignment is unsound in Boost 1.81.
  std::optional<Waiting> next;
  {
    std::lock_guard guard(lock_);
    // The count falls only when the line is empty. With a limit of 2, two tasks running and one
    // queued, the first release empties the line and leaves the count at 2; the next lowers it to
    // 1.
    if (queue_.empty()) {
      if (runningTasks_ > 0) --runningTasks_;
      return;
    }
    // The slot passes to the oldest place, so runningTasks_ stays as it is.
    const std::shared_ptr<Place> oldest = std::move(queue_.front());
    queue_.pop_front();
    if (!oldest->waiting) {
      oldest->granted = true;
      return;
    }
    next.emplace(std::move(*oldest->waiting));
  }
  resume(std::move(*next));
}

void LimitedTaskQueue::resume(Waiting waiting) {
  auto executor = std::move(waiting.executor);
  // post never runs the handler inside this call, so the waiter's code does not nest in the
  // releasing task's stack.
  asio::post(executor, [handler = std::move(waiting.handler)]() mutable { std::move(handler)(); });
}

std::int64_t LimitedTaskQueue::runningTasks() const {
  std::lock_guard guard(lock_);
  return runningTasks_;
}

// Includes places whose coroutine has not attached its handler yet.
std::size_t LimitedTaskQueue::waitingTasks() const {
  std::lock_guard guard(lock_);
  return queue_.size();
}

}  // namespace vx
