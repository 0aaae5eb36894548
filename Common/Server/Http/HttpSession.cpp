#include "Common/Server/Http/HttpSession.h"

#include <cstdlib>
#include <mutex>

#include "Common/Server/Http/ConnectivityWait.h"
#include "Common/Server/Http/CurlMultiLoop.h"
#include "Common/Server/Http/SessionLanes.h"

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
  if (loop_ != nullptr) loop_->cancel(transferId_);
}

HttpSession::HttpSession(SessionConfiguration configuration)
    : configuration_(std::move(configuration)), lanes_(std::make_shared<SessionLanes>()) {}

std::shared_ptr<RequestHandle> HttpSession::start(HttpRequest request,
                                                  HttpCompletion completion) const {
  if (configuration_.waitsForConnectivity) {
    return ConnectivityWait::start(configuration_, lanes_, std::move(request),
                                   std::move(completion));
  }
  return lanes_->start(std::move(request), configuration_, std::move(completion));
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
