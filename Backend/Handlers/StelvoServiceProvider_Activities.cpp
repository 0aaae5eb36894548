#include <algorithm>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/ActivitiesHolder.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

template <class Request>
void requireDomain(const Request& request) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
}

boost::asio::awaitable<EmptyResult> addActivityBody(AddActivityParams request) {
  requireDomain(request);
  if (!request.has_activity()) {
    throw HandlerError("Activity not specified");
  }
  // A conflict is reported through its own records, never as an activity.
  if (request.activity().type() != RpcActivity::CONFLICT_ITEM) {
    ActivitiesHolder::shared().add(request.domain().id(), request.activity());
  }
  auto track = Service::trackConflictFromActivity(request.domain(), request.activity());
  co_await std::move(track);
  co_return EmptyResult();
}

boost::asio::awaitable<EmptyResult> clearActivitiesBody(ClearActivitiesParams request) {
  requireDomain(request);
  ActivitiesHolder::shared().reset(request.domain().id());
  co_return EmptyResult();
}

// Sends what the stream has not had yet; its since-id only grows, so after a
// clearing it waits for the domain's new ids to reach it.
class ActivitiesPass {
 public:
  explicit ActivitiesPass(std::string domainId) : domainId_(std::move(domainId)) {}

  boost::asio::awaitable<void> operator()(StreamCall<Activities>& call) {
    Activities message;
    for (auto& activity : ActivitiesHolder::shared().activities(domainId_, sinceId_)) {
      sinceId_ = std::max(sinceId_, activity.id() + 1);
      *message.add_activities() = std::move(activity);
    }
    call.send(std::move(message), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending activities: ", failure);
      }
    });
    co_return;
  }

 private:
  std::string domainId_;
  std::uint64_t sinceId_ = 0;
};

boost::asio::awaitable<grpc::Status> getActivitiesStreamBody(
    GetActivitiesStreamParams request, std::shared_ptr<StreamCall<Activities>> call) {
  requireDomain(request);
  auto waiters = ActivitiesHolder::shared().waiters(request.domain().id());
  ActivitiesPass pass(request.domain().id());
  auto loop = runGenerationLoop(std::move(call), std::move(waiters), std::move(pass),
                                "Error sending activities");
  co_return co_await std::move(loop);
}

}  // namespace

grpc::ServerWriteReactor<Activities>* StelvoServiceProvider::GetActivitiesStream(
    grpc::CallbackServerContext* /*context*/, const GetActivitiesStreamParams* request) {
  return startStream<Activities>(request, getActivitiesStreamBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::AddActivity(grpc::CallbackServerContext* context,
                                                             const AddActivityParams* request,
                                                             EmptyResult* reply) {
  return startUnaryTask(context, request, reply, addActivityBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::ClearActivities(
    grpc::CallbackServerContext* context, const ClearActivitiesParams* request,
    EmptyResult* reply) {
  return startUnaryTask(context, request, reply, clearActivitiesBody);
}

}  // namespace vx
