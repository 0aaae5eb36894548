#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Service/RefreshDirWatchers.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SyncChangeEventDetails.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/OneShotContinuation.h"

namespace vx {

namespace {

// Every pass drains the domain's list, so each event reaches exactly one
// stream of the domain; the others send an empty message on the same wake-up.
struct SyncChangePass {
  std::string domainId;

  boost::asio::awaitable<void> operator()(StreamCall<GetSyncChangeNotificationsResult>& call) {
    GetSyncChangeNotificationsResult message;
    for (const auto& event : SyncChangeEventDetails::shared().takeEvents(domainId)) {
      auto* change = message.add_events();
      change->set_eventid(event.event_id);
      change->set_path(event.path.value_or(""));
    }
    call.send(std::move(message), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending sync change notification: ", failure);
      }
    });
    co_return;
  }
};

boost::asio::awaitable<grpc::Status> getSyncChangeNotificationsBody(
    GetSyncChangeNotificationsParams request,
    std::shared_ptr<StreamCall<GetSyncChangeNotificationsResult>> call) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  auto waiters = syncChangeWaiters().acquireWaiters(request.domain().id());
  SyncChangePass pass{request.domain().id()};
  auto loop = runGenerationLoop(std::move(call), std::move(waiters), std::move(pass),
                                "Error sending sync change notification");
  co_return co_await std::move(loop);
}

constexpr std::size_t kRefreshedDirsBacklogMessages = 16384;
constexpr std::size_t kRefreshedDirsBacklogBytes = 16 * 1024 * 1024;

// The producer does the sending; the stream only waits until its watcher is
// removed, which ends it with the removal's status.
boost::asio::awaitable<grpc::Status> getRefreshedDirsBody(
    GetRefreshedDirsParams request, std::shared_ptr<StreamCall<RefreshedDirsResult>> call) {
  // Every signal is a message of its own: a subscriber that stops reading
  // would otherwise hold each directory signalled from then on. Past this
  // backlog its send fails, and the watcher goes as for a failed write.
  call->limitBacklog(kRefreshedDirsBacklogMessages, kRefreshedDirsBacklogBytes);
  auto registerWatcher = [domain = request.domain(), call](auto continuation) {
    RefreshDirWatchers::WatcherData watcher;
    watcher.domain = domain;
    watcher.callback = [call](const RefreshedDirsResult& message,
                              RefreshDirWatchers::SendOutcome outcome) {
      call->send(message, std::move(outcome));
    };
    watcher.promise = [continuation](grpc::Status status) {
      continuation->resume(std::move(status));
    };
    RefreshDirWatchers::shared().registerWatcher(std::move(watcher));
  };
  auto removed = awaitContinuation<grpc::Status>(std::move(registerWatcher), "GetRefreshedDirs");
  co_return co_await std::move(removed);
}

}  // namespace

grpc::ServerWriteReactor<GetSyncChangeNotificationsResult>*
StelvoServiceProvider::GetSyncChangeNotifications(grpc::CallbackServerContext* /*context*/,
                                                  const GetSyncChangeNotificationsParams* request) {
  return startStream<GetSyncChangeNotificationsResult>(request, getSyncChangeNotificationsBody);
}

grpc::ServerWriteReactor<RefreshedDirsResult>* StelvoServiceProvider::GetRefreshedDirs(
    grpc::CallbackServerContext* /*context*/, const GetRefreshedDirsParams* request) {
  return startStream<RefreshedDirsResult>(request, getRefreshedDirsBody);
}

}  // namespace vx
