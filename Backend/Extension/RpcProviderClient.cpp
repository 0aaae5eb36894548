#include "Backend/Extension/RpcProviderClient.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <stdexcept>
#include <utility>

#include "Backend/Extension/ProviderCallError.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Common/Utilities/UnixSocketTarget.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

using CallDone = std::function<void(grpc::Status)>;

// Everything one call needs until it completes. The executor holds the event
// loop's work, so the loop cannot run dry while the extension has not
// answered.
template <class Request, class Reply, class Completion>
struct ProviderCall {
  ProviderCall(std::shared_ptr<grpc::Channel> channel, boost::asio::any_io_executor eventLoop,
               Request request, Completion completion)
      : channel(std::move(channel)),
        eventLoop(std::move(eventLoop)),
        request(std::move(request)),
        completion(std::move(completion)) {}

  std::shared_ptr<grpc::Channel> channel;
  boost::asio::any_io_executor eventLoop;
  grpc::ClientContext context;
  Request request;
  Reply reply;
  Completion completion;
};

// `invoke` starts the generated call; `completion(status, reply)` runs on the
// event loop, and the call's state ends there after it.
template <class Reply, class Request, class Invoke, class Completion>
void startCall(RpcProvider::Stub& stub, std::shared_ptr<grpc::Channel> channel,
               const boost::asio::any_io_executor& eventLoop, Request request, Invoke invoke,
               Completion completion) {
  using Call = ProviderCall<Request, Reply, Completion>;
  // A client made before its group stopped still names that group's loop,
  // whose context may be gone by now: its calls complete on the worker pool.
  auto completeOn =
      ServerEventLoopGroup::holdWhileRunning(eventLoop).value_or(platform::poolExecutor());
  auto call = std::make_shared<Call>(std::move(channel), std::move(completeOn), std::move(request),
                                     std::move(completion));
  Call& started = *call;
  // The stop of the event loop cancels the call if the extension has not
  // answered by then.
  ServerEventLoopGroup::trackCall(std::shared_ptr<grpc::ClientContext>(call, &call->context));
  CallDone done = [call = std::move(call)](grpc::Status status) mutable {
    auto handedOver = std::move(call);
    const auto eventLoop = handedOver->eventLoop;
    boost::asio::post(eventLoop,
                      [handedOver = std::move(handedOver), status = std::move(status)]() mutable {
                        handedOver->completion(status, handedOver->reply);
                      });
  };
  invoke(stub, &started.context, &started.request, &started.reply, std::move(done));
}

template <class Reply, class Request, class Invoke>
boost::asio::awaitable<Reply> awaitCall(RpcProvider::Stub& stub,
                                        std::shared_ptr<grpc::Channel> channel,
                                        boost::asio::any_io_executor eventLoop, Request request,
                                        Invoke invoke) {
  auto initiation = [&stub, channel = std::move(channel), eventLoop = std::move(eventLoop), invoke](
                        auto handler, Request request) mutable {
    auto resume = [handler = std::move(handler)](const grpc::Status& status,
                                                 const Reply& reply) mutable {
      const auto executor = boost::asio::get_associated_executor(handler);
      std::exception_ptr failure;
      if (!status.ok()) failure = std::make_exception_ptr(ProviderCallError(status));
      boost::asio::post(executor, [handler = std::move(handler), failure, reply]() mutable {
        std::move(handler)(failure, reply);
      });
    };
    startCall<Reply>(stub, std::move(channel), eventLoop, std::move(request), invoke,
                     std::move(resume));
  };
  auto operation = boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                               void(std::exception_ptr, Reply)>(
      std::move(initiation), boost::asio::use_awaitable, std::move(request));
  co_return co_await std::move(operation);
}

// The generated calls, one per method the backend makes.
constexpr auto versionCall = [](RpcProvider::Stub& stub, grpc::ClientContext* context,
                                const ProviderVersionParams* request, ProviderVersionResult* reply,
                                CallDone done) {
  stub.async()->Version(context, request, reply, std::move(done));
};
constexpr auto pinCall = [](RpcProvider::Stub& stub, grpc::ClientContext* context,
                            const PinParams* request, PinResult* reply, CallDone done) {
  stub.async()->Pin(context, request, reply, std::move(done));
};
constexpr auto fileInfoCall = [](RpcProvider::Stub& stub, grpc::ClientContext* context,
                                 const ProviderFileInfoParams* request,
                                 ProviderFileInfoResult* reply, CallDone done) {
  stub.async()->FileInfo(context, request, reply, std::move(done));
};
constexpr auto openInBrowserCall = [](RpcProvider::Stub& stub, grpc::ClientContext* context,
                                      const OpenInBrowserParams* request,
                                      OpenInBrowserResult* reply, CallDone done) {
  stub.async()->OpenInBrowser(context, request, reply, std::move(done));
};

}  // namespace

std::shared_ptr<grpc::Channel> RpcProviderClient::channelTo(const std::string& socketPath) {
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return grpc::CreateCustomChannel(unixSocketTarget(socketPath), grpc::InsecureChannelCredentials(),
                                   arguments);
}

RpcProviderClient::RpcProviderClient(std::shared_ptr<grpc::Channel> channel,
                                     boost::asio::any_io_executor eventLoop)
    : channel_(std::move(channel)),
      stub_(RpcProvider::NewStub(channel_)),
      eventLoop_(std::move(eventLoop)) {}

RpcProvider::Stub& RpcProviderClient::stub() const {
  if (!stub_) throw std::logic_error("RpcProvider call on a closed channel");
  return *stub_;
}

boost::asio::awaitable<ProviderVersionResult> RpcProviderClient::version(
    ProviderVersionParams request) {
  auto& calls = stub();
  auto call = awaitCall<ProviderVersionResult>(calls, channel_, eventLoop_, std::move(request),
                                               versionCall);
  co_return co_await std::move(call);
}

boost::asio::awaitable<PinResult> RpcProviderClient::pin(PinParams request) {
  auto& calls = stub();
  auto call = awaitCall<PinResult>(calls, channel_, eventLoop_, std::move(request), pinCall);
  co_return co_await std::move(call);
}

boost::asio::awaitable<ProviderFileInfoResult> RpcProviderClient::fileInfo(
    ProviderFileInfoParams request) {
  auto& calls = stub();
  auto call = awaitCall<ProviderFileInfoResult>(calls, channel_, eventLoop_, std::move(request),
                                                fileInfoCall);
  co_return co_await std::move(call);
}

boost::asio::awaitable<OpenInBrowserResult> RpcProviderClient::openInBrowser(
    OpenInBrowserParams request) {
  auto& calls = stub();
  auto call = awaitCall<OpenInBrowserResult>(calls, channel_, eventLoop_, std::move(request),
                                             openInBrowserCall);
  co_return co_await std::move(call);
}

void RpcProviderClient::startPin(PinParams request, PinCompletion completion) {
  auto observe = [completion = std::move(completion)](const grpc::Status& status,
                                                      const PinResult&) {
    if (completion) completion(status);
  };
  startCall<PinResult>(stub(), channel_, eventLoop_, std::move(request), pinCall,
                       std::move(observe));
}

void RpcProviderClient::close() {
  stub_.reset();
  channel_.reset();
}

}  // namespace vx
