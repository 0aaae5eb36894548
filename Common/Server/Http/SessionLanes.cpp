#include "Common/Server/Http/SessionLanes.h"

#include <boost/asio/post.hpp>
#include <string>
#include <system_error>
#include <utility>

#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/Errors/PlatformError.h"
#include "Common/Server/Http/CurlShare.h"
#include "Common/Server/Http/CurlTransfer.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

void failWithoutLoop(const std::string& url, const std::system_error& error,
                     HttpCompletion completion) {
  auto cause = std::make_shared<const PlatformError>(PlatformError::posix(error.code().value()));
  HttpError failure = HttpError::transport(
      PlatformError::urlLoading(
          UrlErrorCode::unknown,
          std::string("The request failed (no transfer loop could start: ") + error.what() + ")",
          std::move(cause)),
      url);
  // Never on the caller's own thread, as a transfer's completion never is.
  boost::asio::post(platform::poolExecutor(),
                    [completion = std::move(completion), failure = std::move(failure)]() mutable {
                      if (completion) completion(std::move(failure));
                    });
}

}  // namespace

std::size_t SessionLanes::pick() const {
  // Counts move as other threads start and finish requests; a request that
  // lands on the busier thread by a race costs nothing but that request.
  std::size_t chosen = 0;
  int fewest = lanes_[0].inFlight.load(std::memory_order_relaxed);
  if (fewest < kSpreadAt) return chosen;
  for (std::size_t index = 1; index < CurlMultiLoop::laneCount(); ++index) {
    int inFlight = lanes_[index].inFlight.load(std::memory_order_relaxed);
    if (inFlight < fewest) {
      chosen = index;
      fewest = inFlight;
    }
  }
  return chosen;
}

std::shared_ptr<RequestHandle> SessionLanes::start(HttpRequest request,
                                                   const SessionConfiguration& configuration,
                                                   HttpCompletion completion) {
  std::size_t index = pick();
  Lane& lane = lanes_[index];
  CurlMultiLoop* made = nullptr;
  try {
    made = &CurlMultiLoop::lane(index);
  } catch (const std::system_error& error) {
    // Thrown here, the error would reach no caller but end the process from
    // the handler that started the request.
    failWithoutLoop(request.url, error, std::move(completion));
    return std::make_shared<RequestHandle>(nullptr, 0);
  }
  CurlMultiLoop& loop = *made;
  std::call_once(lane.made, [&lane, &loop] {
    lane.share = std::make_shared<CurlShare>(loop.idleConnections());
  });
  lane.inFlight.fetch_add(1, std::memory_order_relaxed);
  auto done = [self = shared_from_this(), index,
               completion = std::move(completion)](HttpResult result) {
    self->lanes_[index].inFlight.fetch_sub(1, std::memory_order_relaxed);
    if (completion) completion(std::move(result));
  };
  auto transfer = std::make_unique<CurlTransfer>(std::move(request), configuration, lane.share,
                                                 std::move(done));
  return std::make_shared<RequestHandle>(&loop, loop.add(std::move(transfer)));
}

}  // namespace vx
