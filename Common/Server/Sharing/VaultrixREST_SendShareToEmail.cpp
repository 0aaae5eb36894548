#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<EmailStatus> VaultrixREST::sendShareToEmail(
    std::string from, std::string toEmailId, std::string shareName, std::string shareLocation,
    std::string url, std::string message, std::string publicShare, std::string replyTo,
    std::string userId, std::optional<bool> sharePassword) {
  const SharingCall call(
      "sendShareToEmail", "sendShareToEmail: ", "Failed sendShareToEmail. Error: ",
      "Failed to deserialize sendShareToEmail xml: ", SharingCall::BadRequest::statusOnly);
  VaultrixTargets::SendShareToEmailArguments arguments{
      from,    toEmailId,   shareName, shareLocation, url,
      message, publicShare, replyTo,   userId,        sharePassword};
  VaultrixTargets target = VaultrixTargets::sendShareToEmail(arguments);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  co_return call.read([&] { return parseEmailStatus(*reply); });
}

boost::asio::awaitable<EmailStatus> VaultrixREST::queuedSendShareToEmail(
    std::string from, std::string toEmailId, std::string shareName, std::string shareLocation,
    std::string url, std::string message, std::string publicShare, std::string replyTo,
    std::string userId, std::optional<bool> sharePassword) {
  std::function<boost::asio::awaitable<EmailStatus>()> attempt =
      [this, from, toEmailId, shareName, shareLocation, url, message, publicShare, replyTo, userId,
       sharePassword]() {
        return sendShareToEmail(from, toEmailId, shareName, shareLocation, url, message,
                                publicShare, replyTo, userId, sharePassword);
      };
  co_return co_await queuedSharing<EmailStatus>(std::move(attempt));
}

}  // namespace vx
