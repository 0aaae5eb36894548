/*
 * Keeps the record of file transfers and streams each domain's list to the clients watching it.
 * Adding, updating and removing first change the shared TransfersHolder and then notify
 * transfersWaiters, on which the stream's loop is built; a pass reads the holder afresh and sends
 * what it finds. A cancel only marks the transfer, and the mark comes back as the answer to an
 * update. Adding and streaming need a domain, while the other calls go by the transfer id alone.
 */
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/TransfersHolder.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

boost::asio::awaitable<AddTransferResult> addTransferBody(AddTransferParams request) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  RpcTransfer transfer;
  transfer.set_transfertype(request.transfertype());
  transfer.set_relpath(request.relpath());
  transfer.set_totalunitcount(request.totalunitcount());
  transfer.set_cancancel(request.cancancel());
  AddTransferResult reply;
  reply.set_id(TransfersHolder::shared().add(request.domain().id(), std::move(transfer)));
  // Notified after the change, here and in the calls below: a pass woken earlier could read the
  // old list and send it again.
  transfersWaiters()->notifyAll();
  co_return reply;
}

boost::asio::awaitable<UpdateTransferResult> updateTransferBody(UpdateTransferParams request) {
  // One call both stores the progress and tells whether a cancel was asked for, so the reporting
  // process needs no separate query.
  const bool canceled = TransfersHolder::shared().updateProgress(
      request.id(), request.completedunitcount(), request.totalunitcount(), request.throughputbps(),
      request.estimatedtimeremainingseconds());
  transfersWaiters()->notifyAll();
  UpdateTransferResult reply;
  reply.set_canceled(canceled);
  co_return reply;
}

boost::asio::awaitable<EmptyResult> removeTransferBody(RemoveTransferParams request) {
  // No marker is made here. Each stream finds out by itself that the id is gone, by comparing with
  // its own previous list.
  TransfersHolder::shared().remove(request.id());
  transfersWaiters()->notifyAll();
  co_return EmptyResult();
}

// The cancel reaches the transfer's process through its next progress
// report; the streamed record does not change, so nobody is woken.
boost::asio::awaitable<EmptyResult> cancelTransferBody(CancelTransferParams request) {
  TransfersHolder::shared().cancel(request.id());
  co_return EmptyResult();
}

// Every pass resends the domain's whole list; a transfer that was in the
// previous message and is gone now follows once as a removal marker.
class TransfersPass {
 public:
  explicit TransfersPass(std::string domainId) : domainId_(std::move(domainId)) {}

  // With 1, 2, 3 sent before and 2, 4 live now, the message holds 2 and 4 followed by markers for
  // 1 and 3. The first pass has no markers, and an empty list is still sent.
  boost::asio::awaitable<void> operator()(StreamCall<RpcTransfers>& call) {
    RpcTransfers message;
    std::vector<std::int64_t> current;
    std::set<std::int64_t> live;
    for (auto& record : TransfersHolder::shared().domainTransfers(domainId_)) {
      // The id is read before the record is moved into the message.
      current.push_back(record.id());
      live.insert(record.id());
      *message.add_transfers() = std::move(record);
    }
    for (const auto id : previous_) {
      if (live.count(id) != 0) continue;
      auto* marker = message.add_transfers();
      marker->set_id(id);
      marker->set_del(true);
    }
    // Only live ids are remembered, which is why a marker is not repeated. This need not wait for
    // the write: a failed one closes the call, so no later message depends on it.
    previous_ = std::move(current);
    // The completion may run on a gRPC thread after this pass has returned, so it captures
    // nothing.
    call.send(std::move(message), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending transfers: ", failure);
      }
    });
    // Nothing above suspends; this statement is what makes the function a coroutine.
    co_return;
  }

 private:
  std::string domainId_;
  std::vector<std::int64_t> previous_;
};

boost::asio::awaitable<grpc::Status> getTransfersStreamBody(
    GetTransfersStreamParams request, std::shared_ptr<StreamCall<RpcTransfers>> call) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  // Each stream has its own pass, and so its own memory of what its client was last sent.
  TransfersPass pass(request.domain().id());
  auto loop = runGenerationLoop(std::move(call), transfersWaiters(), std::move(pass),
                                "Error sending transfers");
  co_return co_await std::move(loop);
}

}  // namespace

grpc::ServerWriteReactor<RpcTransfers>* StelvoServiceProvider::GetTransfersStream(
    grpc::CallbackServerContext* /*context*/, const GetTransfersStreamParams* request) {
  // The context is not needed: the call's reactor learns of a cancelled client through OnCancel.
  return startStream<RpcTransfers>(request, getTransfersStreamBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::AddTransfer(grpc::CallbackServerContext* context,
                                                             const AddTransferParams* request,
                                                             AddTransferResult* reply) {
  return startUnaryTask(context, request, reply, addTransferBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::UpdateTransfer(
    grpc::CallbackServerContext* context, const UpdateTransferParams* request,
    UpdateTransferResult* reply) {
  return startUnaryTask(context, request, reply, updateTransferBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::RemoveTransfer(
    grpc::CallbackServerContext* context, const RemoveTransferParams* request, EmptyResult* reply) {
  return startUnaryTask(context, request, reply, removeTransferBody);
}

// A successful reply means the cancel was noted, not that the transfer has stopped.
grpc::ServerUnaryReactor* StelvoServiceProvider::CancelTransfer(
    grpc::CallbackServerContext* context, const CancelTransferParams* request, EmptyResult* reply) {
  return startUnaryTask(context, request, reply, cancelTransferBody);
}

}  // namespace vx
