#pragma once

#include <boost/asio/awaitable.hpp>

#include "Common/Server/FeedbackTarget.h"
#include "Common/Server/Http/HttpProvider.h"

namespace vx {

// A provider for targets with a fixed base URL (the feedback form), on a plain
// session of its own: no cookies, no plugins.
class StaticProvider : public HttpProvider {
 public:
  StaticProvider();
  using HttpProvider::request;
  boost::asio::awaitable<HttpResponse> request(const FeedbackTarget& target) const;
};

}  // namespace vx
