#include <boost/asio/awaitable.hpp>
#include <memory>
#include <utility>

#include "Backend/Extension/ConnectToProvider.h"
#include "Backend/Extension/ProviderCallError.h"
#include "Backend/Handlers/CallStatusError.h"
#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/PinRootItemsHolder.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

template <class Request>
void requireDomain(const Request& request) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
}

// Only PIN pins: an unpin and a dehydration both ask the extension to unpin.
// The item's path is never sent, the extension knows it by identifier.
PinParams pinParams(const std::string& identifier, bool pin) {
  PinParams params;
  params.set_pin(pin);
  params.add_identifier(identifier);
  return params;
}

class PinRootItemsPass {
 public:
  explicit PinRootItemsPass(std::string domainId) : domainId_(std::move(domainId)) {}

  boost::asio::awaitable<void> operator()(StreamCall<PinRootItems>& call) {
    call.send(PinRootItemsHolder::shared().pinRootItems(domainId_),
              [](const std::exception_ptr& failure) {
                if (failure) {
                  logErrorWithError("Error pinned items: ", failure);
                }
              });
    co_return;
  }

 private:
  std::string domainId_;
};

boost::asio::awaitable<grpc::Status> getPinRootItemsBody(
    GetPinRootItemsParams request, std::shared_ptr<StreamCall<PinRootItems>> call) {
  requireDomain(request);
  const std::string& domainId = request.domain().id();
  auto waiter = PinRootItemsHolder::shared().waiter(domainId);
  auto loop = runGenerationLoop(std::move(call), std::move(waiter), PinRootItemsPass(domainId),
                                "Error sending pinned items");
  co_return co_await std::move(loop);
}

boost::asio::awaitable<EmptyResult> setPinRootItemsBody(SetPinRootItemsParams request) {
  requireDomain(request);
  // A request without items clears the list.
  PinRootItemsHolder::shared().setPinRootItems(std::move(*request.mutable_pinneditems()),
                                               request.domain().id());
  co_return EmptyResult();
}

boost::asio::awaitable<EmptyResult> setPinRootItemBody(SetPinRootItemParams request) {
  requireDomain(request);
  auto connect = connectToProvider(request.domain());
  const auto client = co_await std::move(connect);
  auto params = pinParams(request.identifier(), request.pin() == PIN);
  auto pin = client->pin(std::move(params));
  std::exception_ptr failure;
  try {
    co_await std::move(pin);
  } catch (const ProviderCallError& error) {
    // The extension's own answer reaches the caller unchanged.
    failure = std::make_exception_ptr(CallStatusError(error.status()));
  }
  client->close();
  if (failure) {
    std::rethrow_exception(failure);
  }
  co_return EmptyResult();
}

boost::asio::awaitable<UnpinAllItemsResult> signalUnpinAllItemsBody(UnpinAllItemsParams request) {
  requireDomain(request);
  const PinRootItems roots = PinRootItemsHolder::shared().pinRootItems(request.domain().id());
  // The link is opened, and its handshake made, also when nothing is pinned.
  auto connect = connectToProvider(request.domain());
  const auto client = co_await std::move(connect);
  for (const auto& root : roots.pinneditems()) {
    client->startPin(pinParams(root.identifier(), false));
  }
  // The unpins run on; each keeps the channel until it completes.
  client->close();
  UnpinAllItemsResult reply;
  reply.set_ok(true);
  co_return reply;
}

}  // namespace

grpc::ServerWriteReactor<PinRootItems>* StelvoServiceProvider::GetPinRootItems(
    grpc::CallbackServerContext* /*context*/, const GetPinRootItemsParams* request) {
  return startStream<PinRootItems>(request, getPinRootItemsBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetPinRootItems(
    grpc::CallbackServerContext* context, const SetPinRootItemsParams* request,
    EmptyResult* reply) {
  return startUnaryTask(context, request, reply, setPinRootItemsBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetPinRootItem(
    grpc::CallbackServerContext* context, const SetPinRootItemParams* request, EmptyResult* reply) {
  return startUnaryTask(context, request, reply, setPinRootItemBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SignalUnpinAllItems(
    grpc::CallbackServerContext* context, const UnpinAllItemsParams* request,
    UnpinAllItemsResult* reply) {
  return startUnaryTask(context, request, reply, signalUnpinAllItemsBody);
}

}  // namespace vx
