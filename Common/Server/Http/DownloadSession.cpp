/*
 * Sends each download as one request through a single process-wide provider and returns the path
 * of the finished file. The provider carries no plugins.
 */
#include "Common/Server/Http/DownloadSession.h"

namespace vx {
namespace {

SessionConfiguration downloadConfiguration() {
  SessionConfiguration configuration;
  configuration.usesEnvironmentProxy = true;
  return configuration;
}

}  // namespace

const DownloadSession& DownloadSession::shared() {
  // Never freed: a download may still complete while the process ends.
  static const auto* session = new DownloadSession();
  return *session;
}

DownloadSession::DownloadSession()
    : provider_(std::make_shared<const HttpSession>(downloadConfiguration()), {}) {}

// The arguments are taken by value because the coroutine may start or resume after the caller's
// own strings are gone.
boost::asio::awaitable<std::filesystem::path> DownloadSession::download(
    std::string url, std::filesystem::path folder, std::optional<std::size_t> maxBytes) const {
  HttpRequest request;
  request.url = std::move(url);
  request.validation = StatusValidation::none;
  request.downloadFolder = std::move(folder);
  request.maxDownloadBytes = maxBytes;
  HttpResponse response = co_await provider_.request(std::move(request));
  // A reply without a body file gives an empty path.
  co_return response.bodyFile.value_or(std::filesystem::path());
}

}  // namespace vx
