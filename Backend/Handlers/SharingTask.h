#pragma once

#include <grpcpp/grpcpp.h>

#include <boost/asio/awaitable.hpp>
#include <exception>
#include <memory>
#include <utility>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/SharingMethod.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/Service.h"
#include "Common/Server/VaultrixREST.h"

namespace vx {

// The frame of the sharing and server-information methods, on the
// task-backed unary call (UnaryTask.h). Each method gives only its operation:
//
//   boost::asio::awaitable<GetShareForPathResult> getShareForPathOperation(
//       VaultrixREST& rest, const GetShareForPathParams& request);
//
// which makes one call of the domain's client object with the request's
// values and builds the reply. The frame before it: the request must carry a
// domain ("Domain not specified"; an empty id passes), the domain's settings
// are read decrypted, and a client object is built for this call alone,
// without waiting for connectivity, with three retries and with the device
// registered for remote management where the login type needs it. Any
// failure writes one error line with the method's prefix and ends the call
// with status 13 and the failure's plain description (SharingMethod).
//
// A client that gives up does not stop the task: the server operation runs to
// its end. Nothing here bounds how many calls run at once.

inline constexpr bool sharingWaitsForConnectivity = false;
inline constexpr int sharingMaxRetry = 3;
inline constexpr bool sharingRegistersRMC = true;

namespace detail {

template <class Reply, class Request, class Operation>
boost::asio::awaitable<Reply> runSharingBody(Request request, SharingMethod method,
                                             Operation operation) {
  std::exception_ptr failure;
  try {
    if (!request.has_domain()) throw HandlerError("Domain not specified");
    const Domain domain = request.domain();
    auto read = Service::getSettingValues(domain, true);
    auto settings = co_await std::move(read);
    auto connect = Service::getConnector(domain, std::move(settings), sharingWaitsForConnectivity,
                                         sharingMaxRetry, sharingRegistersRMC);
    const std::shared_ptr<VaultrixREST> rest = co_await std::move(connect);
    auto answer = operation(*rest, request);
    co_return co_await std::move(answer);
  } catch (...) {
    failure = std::current_exception();
  }
  std::rethrow_exception(method.failed(failure));
}

}  // namespace detail

template <class Request, class Reply, class Operation>
grpc::ServerUnaryReactor* startHandlerTask(grpc::CallbackServerContext* context,
                                           const Request* request, Reply* reply,
                                           SharingMethod method, Operation operation) {
  auto body = [method = std::move(method), operation](Request copy) {
    return detail::runSharingBody<Reply>(std::move(copy), method, operation);
  };
  // The failure line is the method's own, written before the status.
  return startUnaryTask(context, request, reply, std::move(body));
}

}  // namespace vx
