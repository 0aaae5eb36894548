#pragma once

#include <grpcpp/grpcpp.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "rpc_provider.grpc.pb.h"

namespace vx {

// The client of one File Provider extension's RpcProvider service, made for
// one operation on a channel of its own. Calls carry no deadline and no extra
// metadata. Every completion is handed to the event loop given at
// construction (the gRPC server's one-thread group), or to the worker pool
// once that group has stopped; an awaiting task then resumes on its own
// executor. A call keeps its context and the channel until it completes,
// also when the client is closed or dropped before; the event loop stays up
// until then as well. The loop's stop does not wait for an extension that
// never answers: it cancels the calls still in flight, which then end with
// CANCELLED.
class RpcProviderClient {
 public:
  // A plaintext channel to the unix socket at `socketPath`, taken exactly as
  // given, with a connection of its own: no other channel shares it.
  static std::shared_ptr<grpc::Channel> channelTo(const std::string& socketPath);

  RpcProviderClient(std::shared_ptr<grpc::Channel> channel, boost::asio::any_io_executor eventLoop);
  RpcProviderClient(const RpcProviderClient&) = delete;
  RpcProviderClient& operator=(const RpcProviderClient&) = delete;

  // The unary calls. A status other than OK is thrown as ProviderCallError.
  // The client must outlive the await.
  boost::asio::awaitable<ProviderVersionResult> version(ProviderVersionParams request);
  boost::asio::awaitable<PinResult> pin(PinParams request);
  boost::asio::awaitable<ProviderFileInfoResult> fileInfo(ProviderFileInfoParams request);
  boost::asio::awaitable<OpenInBrowserResult> openInBrowser(OpenInBrowserParams request);

  // Starts a Pin and returns at once; `completion`, when given, runs on the
  // event loop with the status the call ended with.
  using PinCompletion = std::function<void(const grpc::Status&)>;
  void startPin(PinParams request, PinCompletion completion = {});

  // Gives up this client's hold on the channel without waiting: the
  // connection goes once the calls in flight have completed. Starting a call
  // afterwards is a programming error (std::logic_error).
  void close();

 private:
  RpcProvider::Stub& stub() const;

  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<RpcProvider::Stub> stub_;
  boost::asio::any_io_executor eventLoop_;
};

}  // namespace vx
