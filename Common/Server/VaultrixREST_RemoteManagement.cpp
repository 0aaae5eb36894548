#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/VaultrixREST.h"

namespace vx {
namespace {

// The remote-management and device-access requests map a failure without the
// server's message log: anything unmapped goes to the caller as it came.
std::exception_ptr deviceRequestFailure(const HttpError& error, bool statusWithMessage) {
  if (auto mapped = VaultrixREST::mapCommonFailure(error, true, statusWithMessage)) return mapped;
  return std::make_exception_ptr(error);
}

boost::asio::awaitable<pugi::xml_document> deviceRequest(const VaultrixREST& client,
                                                         VaultrixTargets target,
                                                         bool statusWithMessage) {
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await client.send(std::move(target)));
  } catch (const HttpError& error) {
    failure = deviceRequestFailure(error, statusWithMessage);
  }
  if (failure) std::rethrow_exception(failure);
  co_return replytext::parseBody(response->body);
}

// The result of a registration-style reply: "1" passes, anything else is a
// refusal that quotes the server.
std::string requiredResult(const pugi::xml_document& reply) {
  const auto result = replytext::commandText(reply, "result");
  if (!result) throw ServerError::NonRetryableError("Result XML element not found");
  return *result;
}

[[noreturn]] void refuse(const pugi::xml_document& reply, const std::string& result) {
  const auto message = replytext::commandText(reply, "message");
  throw ServerError::NonRetryableError(message ? *message + " - result " + result
                                               : "result " + result);
}

}  // namespace

boost::asio::awaitable<std::vector<RMCCommand>> VaultrixREST::getRMCCommandsInternal() {
  VaultrixTargets target = VaultrixTargets::getrmccommands(serverI);
  const auto reply = co_await deviceRequest(*this, std::move(target), false);
  co_return RMCCommand::listFromReply(reply);
}

boost::asio::awaitable<std::vector<RMCCommand>> VaultrixREST::getRMCCommands() {
  const std::int64_t generation = cookieStorage->cookieGeneration();
  const int retries = maxRetry;
  if (retries <= 0) co_return co_await getRMCCommandsInternal();
  for (int attempt = 0;; ++attempt) {
    std::exception_ptr failure;
    try {
      co_return co_await getRMCCommandsInternal();
    } catch (...) {
      failure = std::current_exception();
    }
    if (ServerError::isCase(failure, ServerError::Case::SessionError)) {
      co_await reauthenticate(generation);
      co_return co_await getRMCCommandsInternal();
    }
    if (!ServerError::isCase(failure, ServerError::Case::RetryableError))
      std::rethrow_exception(failure);
    co_await backOff(attempt);
    if (attempt + 1 == retries) co_return co_await getRMCCommandsInternal();
  }
}

boost::asio::awaitable<bool> VaultrixREST::ackRMCCommandsInternal(
    std::vector<RMCCommand> commands) {
  if (commands.empty()) co_return true;
  VaultrixTargets target = VaultrixTargets::ackrmccommands(commands, serverI);
  const auto reply = co_await deviceRequest(*this, std::move(target), false);
  co_return replytext::commandText(reply, "result") == "1";
}

boost::asio::awaitable<void> VaultrixREST::registerDeviceForRMCInternal() {
  VaultrixTargets target = VaultrixTargets::registerclientforrmc(serverI);
  const auto reply = co_await deviceRequest(*this, std::move(target), false);
  const std::string result = requiredResult(reply);
  if (result != "1") refuse(reply, result);
}

boost::asio::awaitable<void> VaultrixREST::registerDeviceForRMC() {
  std::function<boost::asio::awaitable<void>()> attempt = [this]() {
    return registerDeviceForRMCInternal();
  };
  co_await retryWithoutReauthentication(std::move(attempt));
}

boost::asio::awaitable<SingleUiEvent::DevAuthRequiredType>
VaultrixREST::requestDeviceAccessInternal() {
  VaultrixTargets target = VaultrixTargets::requestDeviceAccess(serverI);
  const auto reply = co_await deviceRequest(*this, std::move(target), true);
  const std::string result = requiredResult(reply);
  if (result == "1") co_return SingleUiEvent::DEV_AUTH_REQUIRED_TYPE_USER_APPROVAL;
  if (result == "2") co_return SingleUiEvent::DEV_AUTH_REQUIRED_TYPE_ADMIN_APPROVAL;
  refuse(reply, result);
}

boost::asio::awaitable<SingleUiEvent::DevAuthRequiredType> VaultrixREST::requestDeviceAccess() {
  auto answer = SingleUiEvent::DEV_AUTH_REQUIRED_TYPE_UNSPECIFIED;
  std::function<boost::asio::awaitable<void>()> attempt =
      [this, &answer]() -> boost::asio::awaitable<void> {
    answer = co_await requestDeviceAccessInternal();
  };
  co_await retryWithoutReauthentication(std::move(attempt));
  co_return answer;
}

}  // namespace vx
