/*
 * Fetches an email subject setting as XML and parses it, directly or through the sharing queue.
 * The arguments shape only the request target and do not appear in the log texts built here.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<ConfigSetting> VaultrixREST::getEmailSubject(
    std::string param, std::optional<std::string> toEmailId,
    std::optional<bool> keepUserPlaceholders) {
  // A 400 whose body has no command message becomes "Unable to get email subject", without a
  // leading "400 ".
  const SharingCall call(
      "getEmailSubject", "getEmailSubject: ", "Failed getEmailSubject. Error: ",
      "Failed to deserialize getEmailSubject xml: ", SharingCall::BadRequest::messageElseFixedText,
      "Unable to get email subject");
  VaultrixTargets target = VaultrixTargets::getEmailSubject(param, toEmailId, keepUserPlaceholders);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  // Parsing finishes before the coroutine ends, while reply still owns the XML tree being read.
  co_return call.read([&] { return parseConfigSetting(*reply); });
}

boost::asio::awaitable<ConfigSetting> VaultrixREST::queuedGetEmailSubject(
    std::string param, std::optional<std::string> toEmailId,
    std::optional<bool> keepUserPlaceholders) {
  // The optionals are captured as they are, so an argument that was not given stays absent in each
  // attempt.
  std::function<boost::asio::awaitable<ConfigSetting>()> attempt = [this, param, toEmailId,
                                                                    keepUserPlaceholders]() {
    return getEmailSubject(param, toEmailId, keepUserPlaceholders);
  };
  co_return co_await queuedSharing<ConfigSetting>(std::move(attempt));
}

}  // namespace vx
