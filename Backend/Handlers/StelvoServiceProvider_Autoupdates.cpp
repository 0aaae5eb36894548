#include <boost/asio/awaitable.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "Backend/AutoUpdate/SingleAutoUpdateMessage.h"
#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Service/AutoupdateHolder.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

// One pass of an auto-update stream: the pending update, unless this stream
// has already sent one of the same git version. A new stream remembers
// nothing, so it gets the pending update at once.
class AutoupdatesStreamPass {
 public:
  boost::asio::awaitable<void> operator()(StreamCall<SingleAutoUpdate>& call) {
    auto current = AutoupdateHolder::shared().lastUpdate();
    if (!current || (lastSent_ && lastSent_->gitVersion == current->gitVersion)) {
      co_return;
    }
    lastSent_ = current;
    // Without a container this throws "No AppDir", which ends the stream.
    SingleAutoUpdate message = singleAutoUpdateMessage(*current);
    call.send(std::move(message), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending autoupdate: ", failure);
      }
    });
  }

 private:
  std::optional<NewAutoUpdate> lastSent_;
};

boost::asio::awaitable<grpc::Status> getAutoupdatesBody(
    GetAutoupdatesParams /*request*/, std::shared_ptr<StreamCall<SingleAutoUpdate>> call) {
  // The waiters' generation is read before the holder, so an update stored
  // in between wakes the stream at once.
  auto loop = runGenerationLoop(std::move(call), autoupdateWaiters(), AutoupdatesStreamPass(),
                                "Sending autoupdates finished");
  co_return co_await std::move(loop);
}

}  // namespace

grpc::ServerWriteReactor<SingleAutoUpdate>* StelvoServiceProvider::GetAutoupdates(
    grpc::CallbackServerContext* /*context*/, const GetAutoupdatesParams* request) {
  return startStream<SingleAutoUpdate>(request, getAutoupdatesBody);
}

}  // namespace vx
