#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<WebSocketInfo> VaultrixREST::getRTMConnectInternal() {
  VaultrixTargets target = VaultrixTargets::rtmConnect();
  std::string failureText = "Failed getting rtmconnect: ";
  const XmlDocument reply = co_await requestXml(std::move(target), std::move(failureText));
  auto info = WebSocketInfo::fromReply(*reply);
  if (!info) {
    throw ServerError::OtherError("Failed getting connection details for websocket. Invalid XML: " +
                                  replytext::documentText(*reply));
  }
  co_return std::move(*info);
}

boost::asio::awaitable<WebSocketInfo> VaultrixREST::getRTMConnectWithRetry() {
  std::function<boost::asio::awaitable<WebSocketInfo>()> attempt = [this]() {
    return getRTMConnectInternal();
  };
  co_return co_await retryLimited<WebSocketInfo>(std::move(attempt));
}

boost::asio::awaitable<WebSocketInfo> VaultrixREST::getRTMConnect() {
  std::function<boost::asio::awaitable<WebSocketInfo>()> operation = [this]() {
    return getRTMConnectWithRetry();
  };
  co_return co_await queuedForeground<WebSocketInfo>(std::move(operation));
}

boost::asio::awaitable<void> VaultrixREST::getRTMPingInternal(std::string clientTokenId,
                                                              std::string pingId) {
  VaultrixTargets target = VaultrixTargets::rtmPing(clientTokenId, pingId);
  std::string failureText = "Failed getting rtmping: ";
  const XmlDocument reply = co_await requestXml(std::move(target), std::move(failureText));
  const auto command = reply->child("commands").child("command");
  if (!command) {
    throw ServerError::OtherError("Failed getting rtmping. Invalid XML: " +
                                  replytext::documentText(*reply));
  }
  // A server that refuses the ping says so in the reply; the channel is then
  // not known to work, whatever frames follow.
  const auto resultElement = command.child("result");
  const std::string result = resultElement.text().get();
  if (resultElement && result != "1") {
    const std::string message = command.child("message").text().get();
    throw ServerError::NonRetryableError("rtmping refused" +
                                         (message.empty() ? std::string() : ": " + message) +
                                         " - result " + result);
  }
}

}  // namespace vx
