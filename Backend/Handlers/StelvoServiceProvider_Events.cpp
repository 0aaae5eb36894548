#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/UiEventHolder.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

std::atomic<std::int64_t>& getEventCallCounter() {
  static std::atomic<std::int64_t> counter{0};
  return counter;
}

boost::asio::awaitable<EmptyResult> addEventBody(SingleUiEvent event) {
  auto queue = Service::addEvent(std::move(event));
  co_await std::move(queue);
  co_return EmptyResult();
}

// One pass of an event stream: every pending event of the domain, newest
// first, each sent without waiting for the one before.
class EventStreamPass {
 public:
  EventStreamPass(std::string domainId, std::int64_t callId)
      : domainId_(std::move(domainId)), callId_(callId) {}

  boost::asio::awaitable<void> operator()(StreamCall<SingleUiEvent>& call) {
    // After a refused send the rest stays on the holder for the next stream:
    // a send that fails at once would otherwise take back the event it just
    // put back, again and again.
    while (!call.sendFailed()) {
      auto event = UiEventHolder::shared().takeLatestEvent(domainId_);
      if (!event) {
        break;
      }
      const std::int64_t callId = callId_;
      const std::string text = StelvoServiceProvider::eventLogText(*event);
      SingleUiEvent sent = *event;
      call.send(std::move(*event), [callId, text, sent](const std::exception_ptr& failure) {
        if (!failure) {
          logDebug("Successfully sent UI event id=" + std::to_string(callId) + " event=" + text);
          return;
        }
        logError("Error sending UI events id=" + std::to_string(callId) + ": " +
                 errorDescription(failure) + ". Requeueing...");
        // Back on the holder only: the event was queued (and any conflict it
        // carries recorded) when it first arrived.
        UiEventHolder::shared().addEvent(sent);
        uiEventWaiters()->notifyAll();
      });
    }
    co_return;
  }

 private:
  std::string domainId_;
  std::int64_t callId_;
};

boost::asio::awaitable<grpc::Status> getEventBody(GetEventParams request, std::int64_t callId,
                                                  std::shared_ptr<StreamCall<SingleUiEvent>> call) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  const std::string domainId = request.domain().id();
  UiEventHolder::shared().registerDomain(domainId);
  logInfo("Sending UI events id=" + std::to_string(callId) + " for domain id " + domainId);
  EventStreamPass pass(domainId, callId);
  auto loop = runGenerationLoop(std::move(call), uiEventWaiters(), std::move(pass),
                                "Error sending UI events");
  co_return co_await std::move(loop);
}

}  // namespace

std::string StelvoServiceProvider::eventLogText(const SingleUiEvent& event) {
  SingleUiEvent shown = event;
  shown.clear_token2fa();
  return shown.ShortDebugString();
}

grpc::ServerUnaryReactor* StelvoServiceProvider::AddEvent(grpc::CallbackServerContext* context,
                                                          const SingleUiEvent* request,
                                                          EmptyResult* reply) {
  return startUnaryTask(context, request, reply, addEventBody);
}

grpc::ServerWriteReactor<SingleUiEvent>* StelvoServiceProvider::GetEvent(
    grpc::CallbackServerContext* /*context*/, const GetEventParams* request) {
  const std::int64_t callId = getEventCallCounter().fetch_add(1, std::memory_order_relaxed);
  auto body = [callId](GetEventParams params, std::shared_ptr<StreamCall<SingleUiEvent>> call) {
    return getEventBody(std::move(params), callId, std::move(call));
  };
  return startStream<SingleUiEvent>(request, body);
}

}  // namespace vx
