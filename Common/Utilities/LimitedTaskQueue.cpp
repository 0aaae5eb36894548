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
  if (tryTakeFreeSlot()) co_return;
  co_await waitForSlot();
}

bool LimitedTaskQueue::tryTakeFreeSlot() {
  std::lock_guard guard(lock_);
  if (runningTasks_ >= queueLimit_) return false;
  ++runningTasks_;
  return true;
}

asio::awaitable<void> LimitedTaskQueue::waitForSlot() {
  auto initiation = [this](auto handler) {
    boost::asio::any_io_executor executor = asio::get_associated_executor(handler);
    enqueue(Waiting{std::move(executor), Handler(std::move(handler))});
  };
  auto token = asio::use_awaitable;
  co_await asio::async_initiate<decltype(token), void()>(std::move(initiation), token);
}

void LimitedTaskQueue::enqueue(Waiting waiting) {
  {
    std::lock_guard guard(lock_);
    if (runningTasks_ == queueLimit_) {
      queue_.push_back(std::move(waiting));
      return;
    }
    ++runningTasks_;
  }
  resume(std::move(waiting));
}

void LimitedTaskQueue::release() {
  // Built in place: any_completion_handler's move assignment is unsound in Boost 1.81.
  std::optional<Waiting> next;
  {
    std::lock_guard guard(lock_);
    if (queue_.empty()) {
      if (runningTasks_ > 0) --runningTasks_;
      return;
    }
    next.emplace(std::move(queue_.front()));
    queue_.pop_front();
  }
  resume(std::move(*next));
}

void LimitedTaskQueue::resume(Waiting waiting) {
  auto executor = std::move(waiting.executor);
  asio::post(executor, [handler = std::move(waiting.handler)]() mutable { std::move(handler)(); });
}

std::int64_t LimitedTaskQueue::runningTasks() const {
  std::lock_guard guard(lock_);
  return runningTasks_;
}

std::size_t LimitedTaskQueue::waitingTasks() const {
  std::lock_guard guard(lock_);
  return queue_.size();
}

}  // namespace vx
