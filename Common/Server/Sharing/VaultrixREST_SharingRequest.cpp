#include "Common/Server/VaultrixREST.h"
#include "Platform/Utf8.h"

namespace vx {
namespace {

boost::asio::awaitable<HttpResponse> sendOnce(std::shared_ptr<const DynamicProvider> provider,
                                              VaultrixTargets target, const SharingCall& call) {
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await provider->request(std::move(target)));
  } catch (const HttpError& error) {
    failure = call.mapFailure(error);
  }
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*response);
}

}  // namespace

boost::asio::awaitable<VaultrixREST::XmlDocument> VaultrixREST::sharingXml(
    VaultrixTargets target, const SharingCall& call) const {
  auto provider = dynamicProvider();
  const HttpResponse response = co_await sendOnce(std::move(provider), std::move(target), call);
  auto document = std::make_shared<pugi::xml_document>(replytext::parseBody(response.body));
  call.logReply(*document);
  co_return document;
}

boost::asio::awaitable<std::string> VaultrixREST::sharingText(VaultrixTargets target,
                                                              const SharingCall& call) const {
  auto provider = dynamicProvider();
  HttpResponse response = co_await sendOnce(std::move(provider), std::move(target), call);
  if (!platform::isValidUtf8(response.body)) {
    std::rethrow_exception(call.mapFailure(HttpError::stringMapping(std::move(response))));
  }
  call.logReplyText(response.body);
  co_return std::move(response.body);
}

boost::asio::awaitable<CommandResult> VaultrixREST::sharingCommand(VaultrixTargets target,
                                                                   const SharingCall& call,
                                                                   std::string refusal) const {
  const XmlDocument document = co_await sharingXml(std::move(target), call);
  CommandResult reply = call.read([&] { return parseCommandResult(*document); });
  if (reply.result != 1) {
    throw ServerError::NonRetryableError(refusal + " - result " + std::to_string(reply.result));
  }
  co_return reply;
}

}  // namespace vx
