#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <utility>

#include "Backend/Handlers/CallStatus.h"
#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

// Unlike the state streams, nothing goes out at open: each message asks the
// client to refresh the update log once, for every request since the last.
// So a wake-up whose message would only wait behind one still on its way adds
// nothing: the next goes out once that one has, and a client that does not
// read holds one message, not one per request. The flag is looked at right
// after each send, so a client that has gone is noticed at the wake-up whose
// send it failed, when the failure is already known by then.
boost::asio::awaitable<grpc::Status> updateLogInformationStreamBody(
    EmptyParams /*request*/, std::shared_ptr<StreamCall<EmptyResult>> call) {
  const auto& waiters = updateLogInformationWaiters();
  std::uint64_t generation = waiters->generation();
  for (;;) {
    auto wake = waiters->wait(generation);
    generation = co_await std::move(wake);
    auto sent = call->drained();
    co_await std::move(sent);
    call->send(EmptyResult(), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending update log information stream: ", failure);
      }
    });
    if (call->sendFailed()) {
      co_return internalError("Error sending update log information stream");
    }
  }
}

}  // namespace

grpc::ServerWriteReactor<EmptyResult>* StelvoMacServiceProvider::GetUpdateLogInformationStream(
    grpc::CallbackServerContext* /*context*/, const EmptyParams* request) {
  return startStream<EmptyResult>(request, updateLogInformationStreamBody);
}

}  // namespace vx
