#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<void> VaultrixREST::lockSessionInternal() {
  VaultrixTargets target = VaultrixTargets::locksession(serverI);
  std::optional<HttpResponse> response;
  bool failed = false;
  try {
    response.emplace(co_await send(std::move(target)));
  } catch (const HttpError& error) {
    logRequestError(error);
    failed = true;
  }
  if (failed) throw ServerError::NonRetryableError("Logout - session not locked.");
  const auto reply = replytext::parseBody(response->body);
  if (replytext::commandText(reply, "result") != "1") {
    throw ServerError::NonRetryableError("Locking session on server failed.");
  }
}

}  // namespace vx
