/*
 * Fetches an email template as text, directly or through the sharing queue. Unlike the XML calls,
 * it returns what sharingText yields and has no parsing step of its own.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<std::string> VaultrixREST::getEmailTemplate(
    std::string templateName, std::optional<std::string> shareName,
    std::optional<std::string> shareUrl, std::optional<std::string> shareLocation,
    std::optional<std::string> toEmailId, std::optional<std::string> email,
    std::optional<bool> keepUserPlaceholders) {
  const SharingCall call(
      "getEmailTemplate", "getEmailTemplate: ", "Failed getEmailTemplate. Error: ", "",
      SharingCall::BadRequest::messageElseFixedText, "Unable to get email template");
  // The fields are filled by position, and five optional strings stand side by side, so a changed
  // order here or in the struct would compile and send values under the wrong names.
  VaultrixTargets::EmailTemplateArguments arguments{
      templateName, shareName, shareUrl, shareLocation, toEmailId, email, keepUserPlaceholders};
  VaultrixTargets target = VaultrixTargets::getEmailTemplate(arguments);
  co_return co_await sharingText(std::move(target), call);
}

boost::asio::awaitable<std::string> VaultrixREST::queuedGetEmailTemplate(
    std::string templateName, std::optional<std::string> shareName,
    std::optional<std::string> shareUrl, std::optional<std::string> shareLocation,
    std::optional<std::string> toEmailId, std::optional<std::string> email,
    std::optional<bool> keepUserPlaceholders) {
  // Seven arguments are captured by value and must be passed on below in the declared order, for
  // the same reason as in the direct call.
  std::function<boost::asio::awaitable<std::string>()> attempt =
      [this, templateName, shareName, shareUrl, shareLocation, toEmailId, email,
       keepUserPlaceholders]() {
        return getEmailTemplate(templateName, shareName, shareUrl, shareLocation, toEmailId, email,
                                keepUserPlaceholders);
      };
  co_return co_await queuedSharing<std::string>(std::move(attempt));
}

}  // namespace vx
