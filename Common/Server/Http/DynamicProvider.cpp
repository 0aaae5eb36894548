/*
 * Turns an endpoint case into a plain HttpRequest against the stored base URL and passes it to
 * HttpProvider, in a callback and a coroutine form. Both build the request through target(), so
 * they send the same thing.
 */
#include "Common/Server/Http/DynamicProvider.h"

namespace vx {

DynamicProvider::DynamicProvider(std::string baseURL, std::shared_ptr<const HttpSession> session,
                                 std::vector<std::shared_ptr<HttpPlugin>> plugins)
    : HttpProvider(std::move(session), std::move(plugins)), baseURL_(std::move(baseURL)) {}

DynamicTarget DynamicProvider::target(VaultrixTargets subTarget) const {
  return DynamicTarget{baseURL_, std::move(subTarget)};
}

std::shared_ptr<RequestHandle> DynamicProvider::request(VaultrixTargets subTarget,
                                                        HttpCompletion completion) const {
  HttpRequest built = target(std::move(subTarget)).toRequest();
  return HttpProvider::request(std::move(built), std::move(completion));
}

// `subTarget` is taken by value, so the coroutine's frame owns it until the request is built.
boost::asio::awaitable<HttpResponse> DynamicProvider::request(VaultrixTargets subTarget) const {
  HttpRequest built = target(std::move(subTarget)).toRequest();
  HttpResponse response = co_await HttpProvider::request(std::move(built));
  co_return response;
}

}  // namespace vx
