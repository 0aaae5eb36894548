#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "Common/Server/Http/DynamicTarget.h"
#include "Common/Server/Http/HttpProvider.h"

namespace vx {

// The provider of a REST client: sends endpoint cases to its base URL as
// DynamicTargets. Every REST request of the backend goes through one.
class DynamicProvider : public HttpProvider {
 public:
  DynamicProvider(std::string baseURL, std::shared_ptr<const HttpSession> session,
                  std::vector<std::shared_ptr<HttpPlugin>> plugins);

  const std::string& baseURL() const { return baseURL_; }
  DynamicTarget target(VaultrixTargets subTarget) const;

  using HttpProvider::request;
  // Callback form; the handle may be dropped without cancelling the request.
  std::shared_ptr<RequestHandle> request(VaultrixTargets subTarget,
                                         HttpCompletion completion) const;
  // The reply, or the HTTP layer's failure (HttpError) which keeps the reply.
  boost::asio::awaitable<HttpResponse> request(VaultrixTargets subTarget) const;

 private:
  std::string baseURL_;
};

// The provider of the callback forms; the same provider under its own name.
class VXProvider : public DynamicProvider {
 public:
  using DynamicProvider::DynamicProvider;
};

}  // namespace vx
