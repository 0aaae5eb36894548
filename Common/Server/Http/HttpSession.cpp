#include "Common/Server/Http/HttpSession.h"

#include <cstdlib>
#include <mutex>

#include "Common/Server/Http/ConnectivityWait.h"
#include "Common/Server/Http/CurlMultiLoop.h"
#include "Common/Server/Http/CurlShare.h"

namespace vx {
namespace {

struct ExtraAuthority {
  std::mutex mutex;
  bool initialised = false;
  std::optional<std::string> path;
};

ExtraAuthority& extraAuthority() {
  static ExtraAuthority* authority = new ExtraAuthority();
  return *authority;
}

}  // namespace

void RequestHandle::cancel() {
  CurlMultiLoop::shared().cancel(transferId_);
}

HttpSession::HttpSession(SessionConfiguration configuration)
    : configuration_(std::move(configuration)), share_(std::make_shared<CurlShare>()) {}

std::shared_ptr<RequestHandle> HttpSession::start(HttpRequest request,
                                                  HttpCompletion completion) const {
  if (configuration_.waitsForConnectivity) {
    return ConnectivityWait::start(configuration_, share_, std::move(request),
                                   std::move(completion));
  }
  auto transfer = std::make_unique<CurlTransfer>(std::move(request), configuration_, share_,
                                                 std::move(completion));
  return std::make_shared<RequestHandle>(CurlMultiLoop::shared().add(std::move(transfer)));
}

void HttpSession::setAdditionalCertificateAuthorityFile(std::optional<std::string> path) {
  auto& authority = extraAuthority();
  std::lock_guard lock(authority.mutex);
  authority.initialised = true;
  authority.path = std::move(path);
}

std::optional<std::string> HttpSession::additionalCertificateAuthorityFile() {
  auto& authority = extraAuthority();
  std::lock_guard lock(authority.mutex);
  if (!authority.initialised) {
    authority.initialised = true;
    if (const char* env = std::getenv("CORVEXA_EXTRA_CA_FILE"); env && *env) authority.path = env;
  }
  return authority.path;
}

}  // namespace vx
