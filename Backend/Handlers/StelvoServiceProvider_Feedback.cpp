/*
 * Sends user feedback through an HTTP provider and opens a file in the browser through a client
 * connected to the provider of the file's domain. Feedback is checked for its parts before its
 * coroutine runs, while the file call starts directly by resolving the path. Both bodies answer
 * with a default reply and let failures leave as exceptions.
 */
#include <boost/asio/awaitable.hpp>
#include <memory>

#include "Backend/Extension/ConnectToProvider.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/Service.h"
#include "Common/Server/FeedbackTarget.h"
#include "Common/Server/Http/StaticProvider.h"
#include "Common/Utilities/Constants.h"

namespace vx {

namespace {

// The tests run in order and the first missing part is the one named: a request with a domain but
// neither email nor message gets "No email". A domain that is set but empty passes.
void requireFeedbackParts(const SendUserFeedbackParams& request) {
  if (!request.has_domain()) throw HandlerError("Domain not specified");
  if (request.email().empty()) throw HandlerError("No email");
  if (request.message().empty()) throw HandlerError("No message");
}

// The feedback form is the maker's, not the domain's server: the domain is
// only checked, and the version sent is the backend's own.
boost::asio::awaitable<EmptyResult> sendUserFeedbackBody(SendUserFeedbackParams request) {
  const StaticProvider provider;
  const auto target =
      FeedbackTarget::send(request.email(), request.message(), Constants::bundleShortVersion());
  auto sent = provider.request(target);
  co_await std::move(sent);
  co_return EmptyResult();
}

boost::asio::awaitable<OpenWebDrmFileResult> openWebDrmFileBody(OpenWebDrmFileParams request) {
  const auto identifiers =
      fileProviderDomainManager()->identifierForUserVisibleFile(request.path());
  auto lookup = Service::getDomain(identifiers.domainIdentifier);
  Domain domain = co_await std::move(lookup);
  auto connect = connectToProvider(std::move(domain));
  const auto client = co_await std::move(connect);
  OpenInBrowserParams params;
  params.set_path(request.path());
  // Holds a failed open until the client is closed, so close runs on both outcomes; rethrowing
  // afterwards keeps the original error for the caller.
  std::exception_ptr failure;
  try {
    auto open = client->openInBrowser(std::move(params));
    co_await std::move(open);
  } catch (...) {
    failure = std::current_exception();
  }
  client->close();
  if (failure) std::rethrow_exception(failure);
  co_return OpenWebDrmFileResult();
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::SendUserFeedback(
    grpc::CallbackServerContext* context, const SendUserFeedbackParams* request,
    EmptyResult* reply) {
  // Same prefix for a refused request and for a failed send, so the two read alike up to the error
  // text.
  FailureLine refusal{"sendUserFeedback failed: "};
  FailureLine failure{"sendUserFeedback failed: "};
  return startCheckedUnaryTask(context, request, reply, requireFeedbackParts, std::move(refusal),
                               sendUserFeedbackBody, std::move(failure));
}

grpc::ServerUnaryReactor* StelvoServiceProvider::OpenWebDrmFile(
    grpc::CallbackServerContext* context, const OpenWebDrmFileParams* request,
    OpenWebDrmFileResult* reply) {
  return startUnaryTask(context, request, reply, openWebDrmFileBody);
}

}  // namespace vx
