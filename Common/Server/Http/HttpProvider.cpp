#include "Common/Server/Http/HttpProvider.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <filesystem>
#include <mutex>

#include "Platform/Executors.h"

namespace vx {

HttpProvider::HttpProvider(std::shared_ptr<const HttpSession> session,
                           std::vector<std::shared_ptr<HttpPlugin>> plugins)
    : session_(std::move(session)), plugins_(std::move(plugins)) {}

HttpCompletion HttpProvider::finishing(StatusValidation validation,
                                       HttpCompletion completion) const {
  return [plugins = plugins_, validation, completion = std::move(completion)](HttpResult result) {
    if (auto* response = std::get_if<HttpResponse>(&result)) {
      // A 3xx that gets here is one the transfer did not follow (no Location, a
      // 304, a 300): its body is no answer of the endpoint, so taking it as
      // success would write it as an image, or count a report or an upload
      // as delivered that never reached the server.
      bool accepted = response->statusCode >= 200 && response->statusCode <= 299;
      if (validation == StatusValidation::successCodes && !accepted) {
        // A rejected download leaves no file behind.
        if (response->bodyFile) {
          std::error_code ignored;
          std::filesystem::remove(*response->bodyFile, ignored);
          response->bodyFile.reset();
        }
        result = HttpError::status(std::move(*response));
      }
    }
    for (const auto& plugin : plugins) plugin->didReceive(result);
    completion(std::move(result));
  };
}

std::shared_ptr<RequestHandle> HttpProvider::request(HttpRequest request,
                                                     HttpCompletion completion) const {
  auto onPool = [completion = std::move(completion)](HttpResult result) {
    auto shared = std::make_shared<HttpResult>(std::move(result));
    boost::asio::post(platform::poolExecutor(), [completion, shared] { completion(*shared); });
  };
  StatusValidation validation = request.validation;
  return session_->start(std::move(request), finishing(validation, std::move(onPool)));
}

namespace {

// What the request and the cancellation of its awaiting operation share.
struct PendingRequest {
  std::mutex mutex;
  std::shared_ptr<RequestHandle> handle;
  bool cancelRequested = false;

  void cancel() {
    std::shared_ptr<RequestHandle> toCancel;
    {
      std::lock_guard lock(mutex);
      cancelRequested = true;
      toCancel = handle;
    }
    if (toCancel) toCancel->cancel();
  }
};

}  // namespace

boost::asio::awaitable<HttpResponse> HttpProvider::request(HttpRequest request) const {
  auto initiation = [this, request = std::move(request)](auto handler) mutable {
    auto executor = boost::asio::get_associated_executor(handler, platform::poolExecutor());
    auto slot = boost::asio::get_associated_cancellation_slot(handler);
    auto pending = std::make_shared<PendingRequest>();
    using Handler = decltype(handler);
    auto shared = std::make_shared<Handler>(std::move(handler));
    auto deliver = [executor, shared, pending](HttpResult result) {
      auto outcome = std::make_shared<HttpResult>(std::move(result));
      boost::asio::post(executor, [shared, outcome] {
        auto slotToClear = boost::asio::get_associated_cancellation_slot(*shared);
        if (slotToClear.is_connected()) slotToClear.clear();
        if (auto* response = std::get_if<HttpResponse>(outcome.get())) {
          (*shared)(std::exception_ptr(), std::move(*response));
        } else {
          (*shared)(std::make_exception_ptr(std::get<HttpError>(*outcome)), HttpResponse{});
        }
      });
    };
    if (slot.is_connected()) {
      slot.assign([pending](boost::asio::cancellation_type) { pending->cancel(); });
    }
    StatusValidation validation = request.validation;
    auto handle = session_->start(std::move(request), finishing(validation, std::move(deliver)));
    bool cancelNow = false;
    {
      std::lock_guard lock(pending->mutex);
      pending->handle = handle;
      cancelNow = pending->cancelRequested;
    }
    if (cancelNow) handle->cancel();
  };
  auto token = boost::asio::use_awaitable;
  HttpResponse response =
      co_await boost::asio::async_initiate<decltype(token), void(std::exception_ptr, HttpResponse)>(
          std::move(initiation), token);
  co_return response;
}

}  // namespace vx
