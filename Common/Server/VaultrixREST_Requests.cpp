#include "Common/Server/ReplyText.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

void logRequest(const DynamicTarget& target) {
  logVerbose("Request " + methodName(target.method()) + " " +
             SecretRedactor::redactURL(target.url()) + " " + [&] {
               std::string text;
               auto redacted =
                   SecretRedactor::redactParameters(target.subTarget.task().parameters.entries());
               for (const auto& [key, value] : redacted) text += key + "=" + value + " ";
               return text;
             }());
}

VaultrixREST::XmlDocument parse(const HttpResponse& response) {
  return std::make_shared<pugi::xml_document>(replytext::parseBody(response.body));
}

}  // namespace

boost::asio::awaitable<HttpResponse> VaultrixREST::send(VaultrixTargets target) const {
  auto chosen = provider();
  logRequest(chosen->target(target));
  HttpResponse response = co_await chosen->request(std::move(target));
  co_return response;
}

boost::asio::awaitable<VaultrixREST::XmlDocument> VaultrixREST::requestXml(
    VaultrixTargets target, std::string failureText) const {
  std::exception_ptr failure;
  std::optional<HttpResponse> response;
  try {
    response.emplace(co_await send(std::move(target)));
  } catch (const HttpError& error) {
    failure = mapFailure(error, failureText);
  }
  if (failure) std::rethrow_exception(failure);
  co_return parse(*response);
}

std::shared_ptr<CancellableTask> VaultrixREST::requestXml(
    VaultrixTargets target, std::string failureText, std::function<void(XmlDocument)> success,
    std::function<void(std::exception_ptr)> failure) const {
  auto chosen = provider();
  logRequest(chosen->target(target));
  auto completion = [failureText = std::move(failureText), success = std::move(success),
                     failure = std::move(failure)](HttpResult result) {
    if (auto* response = std::get_if<HttpResponse>(&result)) {
      success(parse(*response));
    } else {
      failure(mapFailure(std::get<HttpError>(result), failureText));
    }
  };
  return std::make_shared<CancellableTask>(
      chosen->request(std::move(target), std::move(completion)));
}

}  // namespace vx
