#pragma once

#include <grpcpp/grpcpp.h>

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Backend/Handlers/CallStatus.h"
#include "Backend/Handlers/StreamCall.h"
#include "Common/Utilities/ContinuationWaiters.h"

namespace vx {

// The loop of a long-lived stream that wakes on a ContinuationWaiters:
//
//   co_return co_await runGenerationLoop(call, waiters, pass, "Error sending new settings");
//
// `pass` is a callable `boost::asio::awaitable<void>(StreamCall<Reply>&)` that
// reads the stream's state, builds what is new against its own memory and
// sends it (not awaited; a stream may send nothing or several messages). It
// runs once at the start and again after every wake-up. The waiters'
// generation is read before the first pass, so a change made while a message
// is being built wakes the loop again at once. After a wake-up the next pass
// waits until what the passes before sent has gone out: a client that reads
// slowly or not at all never makes messages pile up, and when it reads again
// it gets the state as it is then. A pass thus always builds against what the
// client has been sent.
//
// The loop ends only by failure: an error a pass throws becomes status 13 with
// its description; after a send failed (the flag is looked at once the wait
// has returned), status 13 with `sendFailedMessage`. A client that has gone is
// therefore noticed through the failed send of the pass after its leaving, and
// the stream ends at the wake-up after that.
template <class Reply, class Pass>
boost::asio::awaitable<grpc::Status> runGenerationLoop(std::shared_ptr<StreamCall<Reply>> call,
                                                       std::shared_ptr<ContinuationWaiters> waiters,
                                                       Pass pass, std::string sendFailedMessage) {
  std::uint64_t generation = waiters->generation();
  for (;;) {
    auto sendNew = pass(*call);
    co_await std::move(sendNew);
    auto wake = waiters->wait(generation);
    generation = co_await std::move(wake);
    auto sent = call->drained();
    co_await std::move(sent);
    if (call->sendFailed()) {
      co_return internalError(std::move(sendFailedMessage));
    }
  }
}

}  // namespace vx
