#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {

boost::asio::awaitable<VXSystemStatus> VaultrixREST::getSystemStatusInternal() {
  VaultrixTargets target = VaultrixTargets::getSystemStatus();
  std::string failureText = "Failed getting system status: ";
  const XmlDocument reply = co_await requestXml(std::move(target), std::move(failureText));
  const std::string text = replytext::documentText(*reply);
  logInfo("System status: " + text);
  auto status = VXSystemStatus::fromReply(*reply);
  if (!status) {
    throw ServerError::OtherError(
        "Failed getting system status for websocket check. Invalid XML: " + text);
  }
  co_return std::move(*status);
}

boost::asio::awaitable<VXSystemStatus> VaultrixREST::getSystemStatusWithRetry() {
  std::function<boost::asio::awaitable<VXSystemStatus>()> attempt = [this]() {
    return getSystemStatusInternal();
  };
  co_return co_await retryLimited<VXSystemStatus>(std::move(attempt));
}

boost::asio::awaitable<VXSystemStatus> VaultrixREST::getSystemStatus() {
  std::function<boost::asio::awaitable<VXSystemStatus>()> operation = [this]() {
    return getSystemStatusWithRetry();
  };
  co_return co_await queuedForeground<VXSystemStatus>(std::move(operation));
}

}  // namespace vx
