#pragma once

#include <chrono>
#include <future>
#include <string>
#include <variant>

#include "Common/Server/Http/HttpSession.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx::test {

inline constexpr auto kReplyPatience = std::chrono::seconds(10);

// A GET of `path` on the fake server.
inline HttpRequest getOf(const testing::FakeVaultrixServer& server, const std::string& path) {
  HttpRequest request;
  request.url = server.baseURL() + path;
  request.method = HttpMethod::get;
  return request;
}

// A session of default configuration that trusts the fake server.
inline HttpSession plainSession() {
  HttpSession::setAdditionalCertificateAuthorityFile(testing::FakeVaultrixServer::caFile());
  return HttpSession(SessionConfiguration{});
}

// Whether the request's outcome came in time and was a 200 reply.
inline bool answered(std::future<HttpResult>& result) {
  if (result.wait_for(kReplyPatience) != std::future_status::ready) return false;
  auto outcome = result.get();
  const auto* response = std::get_if<HttpResponse>(&outcome);
  return response != nullptr && response->statusCode == 200;
}

}  // namespace vx::test
