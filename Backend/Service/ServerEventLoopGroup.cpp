#include "Backend/Service/ServerEventLoopGroup.h"

#include <grpcpp/client_context.h>

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/prefer.hpp>
#include <mutex>
#include <thread>
#include <utility>

#include "Backend/Service/ClientCallRegistry.h"

namespace vx {

namespace {

struct Group {
  boost::asio::io_context context{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
      boost::asio::make_work_guard(context);
  // Shared, so that it can be closed without holding the group's lock.
  std::shared_ptr<ClientCallRegistry> calls = std::make_shared<ClientCallRegistry>();
  std::thread thread{[this] {
    context.run();
  }};
};

std::mutex groupMutex;
// Never destroyed with the process: a running group's thread is not joined
// when the process ends.
Group* serverEventLoopGroup = nullptr;

// The calls of the running group, or none while no group runs.
std::shared_ptr<ClientCallRegistry> runningGroupsCalls() {
  std::lock_guard lock(groupMutex);
  if (serverEventLoopGroup == nullptr) {
    return nullptr;
  }
  return serverEventLoopGroup->calls;
}

}  // namespace

void ServerEventLoopGroup::start() {
  std::lock_guard lock(groupMutex);
  if (serverEventLoopGroup == nullptr) {
    serverEventLoopGroup = new Group();
  }
}

void ServerEventLoopGroup::shutdownGracefully() {
  std::unique_ptr<Group> group;
  {
    std::lock_guard lock(groupMutex);
    group.reset(std::exchange(serverEventLoopGroup, nullptr));
  }
  if (!group) {
    return;
  }
  // Otherwise the thread would run until the last extension had answered.
  group->calls->close();
  group->work.reset();
  if (group->thread.get_id() == std::this_thread::get_id()) {
    // Ending the group from its own thread: the thread cannot join itself.
    group->context.stop();
    group->thread.detach();
    group.release();
    return;
  }
  group->thread.join();
}

std::optional<boost::asio::any_io_executor> ServerEventLoopGroup::executor() {
  std::lock_guard lock(groupMutex);
  if (serverEventLoopGroup == nullptr) {
    return std::nullopt;
  }
  return serverEventLoopGroup->context.get_executor();
}

std::optional<boost::asio::any_io_executor> ServerEventLoopGroup::holdWhileRunning(
    const boost::asio::any_io_executor& loop) {
  std::lock_guard lock(groupMutex);
  // Compared, never used, until it is known to be the running group's. The
  // work is taken under the lock, before a stop can let the thread run dry.
  if (serverEventLoopGroup == nullptr ||
      loop != boost::asio::any_io_executor(serverEventLoopGroup->context.get_executor())) {
    return std::nullopt;
  }
  return boost::asio::prefer(loop, boost::asio::execution::outstanding_work.tracked);
}

void ServerEventLoopGroup::trackCall(const std::shared_ptr<grpc::ClientContext>& context) {
  if (const auto calls = runningGroupsCalls()) {
    calls->track(context);
  } else {
    context->TryCancel();
  }
}

void ServerEventLoopGroup::giveUpCalls() {
  if (const auto calls = runningGroupsCalls()) {
    calls->close();
  }
}

}  // namespace vx
