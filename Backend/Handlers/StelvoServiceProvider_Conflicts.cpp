#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <utility>

#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/ConflictsHolder.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

// Every pass sends the domain's whole list again; a failed fetch ends the
// stream with the store's error.
struct ConflictsPass {
  std::string domainId;

  boost::asio::awaitable<void> operator()(StreamCall<ConflictEntries>& call) {
    auto fetch = Service::fetchConflicts(domainId);
    auto entries = co_await std::move(fetch);
    call.send(std::move(entries), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending conflicts: ", failure);
      }
    });
  }
};

boost::asio::awaitable<grpc::Status> getConflictsStreamBody(
    GetConflictsStreamParams request, std::shared_ptr<StreamCall<ConflictEntries>> call) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  auto waiters = ConflictsHolder::shared().waiters(request.domain().id());
  ConflictsPass pass{request.domain().id()};
  auto loop = runGenerationLoop(std::move(call), std::move(waiters), std::move(pass),
                                "Error sending conflicts");
  co_return co_await std::move(loop);
}

boost::asio::awaitable<DismissConflictResponse> dismissConflictBody(DismissConflictParams request) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  auto dismiss = Service::dismissConflict(request.domain(), request.id());
  co_await std::move(dismiss);
  DismissConflictResponse reply;
  reply.set_success(true);
  co_return reply;
}

}  // namespace

grpc::ServerWriteReactor<ConflictEntries>* StelvoServiceProvider::GetConflictsStream(
    grpc::CallbackServerContext* /*context*/, const GetConflictsStreamParams* request) {
  return startStream<ConflictEntries>(request, getConflictsStreamBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DismissConflict(
    grpc::CallbackServerContext* context, const DismissConflictParams* request,
    DismissConflictResponse* reply) {
  return startUnaryTask(context, request, reply, dismissConflictBody);
}

}  // namespace vx
