#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

std::string recordDescription(const ProviderFileExtraInfo& file) {
  return "{id " + std::to_string(file.id) + ", name " + file.name + ", size " +
         std::to_string(file.size) + ", flags " + optionDescription(file.flags) + "}";
}

std::exception_ptr recordFailure(const HttpError& error, const std::string& path) {
  return VaultrixREST::mapFailure(error, "Failed getting record for path " + path + ". Error: ");
}

ProviderFileExtraInfo recordFromReply(const std::string& body, const std::string& path) {
  const auto reply = replytext::parseBody(body);
  const auto records = replytext::childRecords(reply, "/fileinfo/entry");
  if (records.size() != 1) {
    logError("Failed getting record for path " + path +
             ". Invalid XML: " + replytext::documentText(reply));
    throw ServerError::FileDoesNotExistOnServer();
  }
  auto file = ProviderFileExtraInfo::fromServerEntry(records.front());
  logInfo("Found record: " + recordDescription(file) + " for " + path + ".");
  return file;
}

}  // namespace

std::optional<std::string> VaultrixREST::recordPath(const replytext::Record& record) {
  return replytext::optionalText(record, "path");
}

boost::asio::awaitable<ProviderFileExtraInfo> VaultrixREST::recordForFileAtPathOnce(
    std::string path) {
  ++networkCallCounter;
  VaultrixTargets target = VaultrixTargets::recordForFileAtPath(path);
  auto chosen = dynamicProvider();
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await chosen->request(std::move(target)));
  } catch (const HttpError& error) {
    failure = recordFailure(error, path);
  }
  if (failure) std::rethrow_exception(failure);

  co_return recordFromReply(response->body, path);
}

boost::asio::awaitable<ProviderFileExtraInfo> VaultrixREST::recordForFileAtPathRetrying(
    std::string path) {
  std::function<boost::asio::awaitable<ProviderFileExtraInfo>()> attempt = [this, path]() {
    return recordForFileAtPathOnce(path);
  };
  co_return co_await retryLimited<ProviderFileExtraInfo>(std::move(attempt));
}

boost::asio::awaitable<ProviderFileExtraInfo> VaultrixREST::recordForFileAtPath(std::string path) {
  std::function<boost::asio::awaitable<ProviderFileExtraInfo>()> operation = [this, path]() {
    return recordForFileAtPathRetrying(path);
  };
  co_return co_await queuedForeground<ProviderFileExtraInfo>(std::move(operation));
}

}  // namespace vx
