#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <optional>

namespace grpc {
class ClientContext;
}  // namespace grpc

namespace vx {

// The one-thread event loop of the gRPC server start: the server-started step
// and the channels to the File Provider extension run on its thread. It exists
// from the server start until the server stops.
class ServerEventLoopGroup {
 public:
  // Makes the group and starts its thread; replaces nothing when one runs.
  static void start();
  // Gives up the group's client calls (giveUpCalls), lets queued work
  // finish, then ends the thread and forgets the group.
  static void shutdownGracefully();
  // The group's executor, or none while no group runs.
  static std::optional<boost::asio::any_io_executor> executor();

  // A call to a File Provider extension completes on the group's thread and
  // keeps the group running until it does, for as long as the extension takes.
  // Each such call is tracked from its start, so that the stop does not wait
  // for an extension that never answers. A call tracked while no group runs,
  // or after the group gave up its calls, is cancelled at once.
  static void trackCall(const std::shared_ptr<grpc::ClientContext>& context);
  // Cancels the running group's tracked calls still in flight, and every call
  // tracked later; each completes with CANCELLED. The group goes on running.
  static void giveUpCalls();
  // `loop`, an executor() of some group, holding work of that group while it
  // runs, so that its thread stays up for what is posted there; none once
  // that group has stopped, whose context may then be gone: `loop` is not to
  // be used any more.
  static std::optional<boost::asio::any_io_executor> holdWhileRunning(
      const boost::asio::any_io_executor& loop);
};

}  // namespace vx
