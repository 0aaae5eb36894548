/*
 * Turns a feedback target into an HTTP request and sends it through the base provider, on a
 * session with default settings.
 */
#include "Common/Server/Http/StaticProvider.h"

namespace vx {

StaticProvider::StaticProvider()
    : HttpProvider(std::make_shared<const HttpSession>(SessionConfiguration{}), {}) {}

boost::asio::awaitable<HttpResponse> StaticProvider::request(const FeedbackTarget& target) const {
  HttpRequest built = target.toRequest();
  HttpResponse response = co_await HttpProvider::request(std::move(built));
  co_return response;
}

}  // namespace vx
