#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <optional>

namespace vx {

// The one-thread event loop of the gRPC server start: the server-started step
// and the channels to the File Provider extension run on its thread. It exists
// from the server start until the server stops.
class ServerEventLoopGroup {
 public:
  // Makes the group and starts its thread; replaces nothing when one runs.
  static void start();
  // Lets queued work finish, then ends the thread and forgets the group.
  static void shutdownGracefully();
  // The group's executor, or none while no group runs.
  static std::optional<boost::asio::any_io_executor> executor();
};

}  // namespace vx
