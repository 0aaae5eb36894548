#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>

namespace vx::platform {

// An executor of the worker pool whose work, while `InlineStartExecutor::Scope`
// is alive on a thread, runs at once on that thread when it may run inline
// (dispatch); a post, and everything once the scope has ended, goes to the
// pool. A task spawned on it inside the scope thus runs on the spawning thread
// until it first waits, and resumes on the pool: a call answered from memory or
// from the local store's readers pays no hand-off to another thread.
class InlineStartExecutor {
 public:
  using PoolExecutor = boost::asio::thread_pool::executor_type;

  // Marks the calling thread for the scope's length; scopes nest.
  class Scope {
   public:
    Scope() : outer_(std::exchange(startingHere(), true)) {}
    ~Scope() { startingHere() = outer_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    bool outer_;
  };

  explicit InlineStartExecutor(PoolExecutor pool) : pool_(std::move(pool)) {}

  boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept {
    return pool_.context();
  }
  static constexpr boost::asio::execution::blocking_t query(
      boost::asio::execution::blocking_t) noexcept {
    return boost::asio::execution::blocking.possibly;
  }
  auto require(boost::asio::execution::blocking_t::never_t never) const {
    return boost::asio::require(pool_, never);
  }

  template <class F>
  void execute(F&& f) const {
    if (startingHere()) {
      std::forward<F>(f)();
    } else {
      pool_.execute(std::forward<F>(f));
    }
  }

  friend bool operator==(const InlineStartExecutor& a, const InlineStartExecutor& b) noexcept {
    return a.pool_ == b.pool_;
  }
  friend bool operator!=(const InlineStartExecutor& a, const InlineStartExecutor& b) noexcept {
    return !(a == b);
  }

 private:
  static bool& startingHere() {
    thread_local bool marked = false;
    return marked;
  }

  PoolExecutor pool_;
};

// The last wait of a task spawned by co_spawn, so that it ends where it runs.
// co_spawn ends a task that never waited with a post to the task's executor,
// so that the completion never runs inside co_spawn: for a task started on
// the dispatching thread, a pool thread woken only to free it. This dispatch
// runs at once on the task's own thread and counts as a wait.
inline boost::asio::awaitable<void> endWithoutHandOff() {
  co_await boost::asio::dispatch(boost::asio::use_awaitable);
}

}  // namespace vx::platform
