#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <vector>

#include "Common/Server/Http/HttpPlugin.h"
#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/Http/HttpResult.h"
#include "Common/Server/Http/HttpSession.h"

namespace vx {

// Sends requests through one session: applies the request's status validation
// (a status it rejects becomes a failure that keeps the reply), shows every
// outcome to the plugins, then completes.
class HttpProvider {
 public:
  HttpProvider(std::shared_ptr<const HttpSession> session,
               std::vector<std::shared_ptr<HttpPlugin>> plugins);
  virtual ~HttpProvider() = default;

  // Callback form: the completion runs exactly once, on the worker pool.
  std::shared_ptr<RequestHandle> request(HttpRequest request, HttpCompletion completion) const;
  // Awaitable form: the reply, or the HTTP layer's failure thrown as HttpError.
  // Cancelling the awaiting operation cancels the request.
  boost::asio::awaitable<HttpResponse> request(HttpRequest request) const;

  const std::shared_ptr<const HttpSession>& session() const { return session_; }
  const std::vector<std::shared_ptr<HttpPlugin>>& plugins() const { return plugins_; }

 private:
  // Validation and plugins, then the completion; on a transfer thread.
  HttpCompletion finishing(StatusValidation validation, HttpCompletion completion) const;

  std::shared_ptr<const HttpSession> session_;
  std::vector<std::shared_ptr<HttpPlugin>> plugins_;
};

}  // namespace vx
