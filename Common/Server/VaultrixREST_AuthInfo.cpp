#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {

boost::asio::awaitable<AuthInfo> VaultrixREST::getAuthInfoInternal() {
  VaultrixTargets target = VaultrixTargets::getAuthInfo();
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await send(std::move(target)));
  } catch (const HttpError& error) {
    failure = mapFailureWithoutSession(error, "Failed getting authentication info: ");
  }
  if (failure) std::rethrow_exception(failure);
  const auto reply = replytext::parseBody(response->body);
  const std::string text = replytext::documentText(reply);
  logInfo("Auth info: " + text);
  auto info = AuthInfo::fromReply(reply);
  if (!info)
    throw ServerError::OtherError("Failed getting authentication info. Invalid XML: " + text);
  co_return std::move(*info);
}

boost::asio::awaitable<AuthInfo> VaultrixREST::getAuthInfo() {
  std::function<boost::asio::awaitable<AuthInfo>()> operation = [this]() {
    return getAuthInfoInternal();
  };
  co_return co_await queuedForeground<AuthInfo>(std::move(operation));
}

}  // namespace vx
