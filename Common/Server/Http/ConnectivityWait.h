#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/Http/HttpResult.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/Http/SessionConfiguration.h"

namespace vx {

class SessionLanes;

// One request of a session that waits for connectivity: while no connection
// can be made at all (the name does not resolve, the network is unreachable)
// the request is sent again after a pause, until the session's request
// time-out has passed since the first attempt. Any other outcome, a refused
// or reset connection among them, completes the request as it came.
class ConnectivityWait final : public RequestHandle,
                               public std::enable_shared_from_this<ConnectivityWait> {
 public:
  // Sends one attempt and returns its handle; the completion runs once.
  using StartAttempt = std::function<std::shared_ptr<RequestHandle>(HttpRequest, HttpCompletion)>;

  // The session's form: each attempt is one transfer on a transfer thread.
  static std::shared_ptr<RequestHandle> start(const SessionConfiguration& configuration,
                                              std::shared_ptr<SessionLanes> lanes,
                                              HttpRequest request, HttpCompletion completion);
  // With the attempts, the time limit and the pause given.
  static std::shared_ptr<ConnectivityWait> start(StartAttempt startAttempt,
                                                 std::chrono::steady_clock::duration limit,
                                                 std::chrono::milliseconds pause,
                                                 HttpRequest request, HttpCompletion completion);

  // A transport failure that says no connection could be made at all.
  static bool isWithoutConnectivity(const HttpResult& result);

  // Ends the request with a cancellation failure, also during a pause.
  void cancel() override;

 private:
  ConnectivityWait(StartAttempt startAttempt, std::chrono::steady_clock::duration limit,
                   std::chrono::milliseconds pause, HttpRequest request, HttpCompletion completion);

  void attempt();
  void attemptFinished(HttpResult result);
  void pauseEnded(bool aborted);
  void complete(HttpResult result);
  HttpError cancelledFailure() const;

  const StartAttempt startAttempt_;
  const HttpRequest request_;
  const std::chrono::steady_clock::time_point deadline_;
  const std::chrono::milliseconds pause_;
  std::mutex mutex_;
  HttpCompletion completion_;
  boost::asio::steady_timer timer_;
  std::shared_ptr<RequestHandle> current_;
  bool cancelled_ = false;
};

}  // namespace vx
