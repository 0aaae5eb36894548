// Requests per second through the REST client against the fake server with
// keep-alive, beside libcurl alone on one reused handle sending the same
// request (compressed replies accepted) to the same server in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <memory>
#include <vector>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "Platform/Executors.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace {

const char* kPath = "/core/getsystemstatus";

vx::testing::FakeVaultrixServer& server() {
  static auto* fake = [] {
    auto* s = new vx::testing::FakeVaultrixServer();
    s->reply(kPath, "<xml><status><appversion>23.1</appversion></status></xml>");
    return s;
  }();
  return *fake;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

void BM_LibcurlAlone(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  std::string url = server().baseURL() + kPath;
  std::string ca = vx::testing::FakeVaultrixServer::caFile();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
  // The client asks for compressed replies; the baseline asks for the same.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  for (auto _ : state) {
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
  curl_easy_cleanup(easy);
}

void BM_RestClient(benchmark::State& state) {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::ServerInfo info;
  info.url = server().baseURL();
  auto client = std::make_shared<vx::VaultrixREST>(info, false, vx::ProxyInfo{}, 0);
  for (auto _ : state) {
    auto call = [client]() -> boost::asio::awaitable<int> {
      auto document =
          co_await client->requestXml(vx::VaultrixTargets::getSystemStatus(), "Failed: ");
      co_return document->document_element() ? 1 : 0;
    };
    auto done = boost::asio::co_spawn(vx::platform::poolExecutor(), std::move(call),
                                      boost::asio::use_future);
    if (done.get() != 1) state.SkipWithError("unexpected reply");
  }
  state.SetItemsProcessed(state.iterations());
}

// Eight requests of one client in flight at once: the transfer thread keeps
// several connections busy, so the thread hand-offs overlap.
void BM_RestClientEightInFlight(benchmark::State& state) {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::ServerInfo info;
  info.url = server().baseURL();
  auto client = std::make_shared<vx::VaultrixREST>(info, false, vx::ProxyInfo{}, 0);
  constexpr int kInFlight = 8;
  for (auto _ : state) {
    std::vector<std::future<int>> calls;
    for (int i = 0; i < kInFlight; ++i) {
      auto call = [client]() -> boost::asio::awaitable<int> {
        auto document =
            co_await client->requestXml(vx::VaultrixTargets::getSystemStatus(), "Failed: ");
        co_return document->document_element() ? 1 : 0;
      };
      calls.push_back(boost::asio::co_spawn(vx::platform::poolExecutor(), std::move(call),
                                            boost::asio::use_future));
    }
    for (auto& call : calls) {
      if (call.get() != 1) state.SkipWithError("unexpected reply");
    }
  }
  state.SetItemsProcessed(state.iterations() * kInFlight);
}

BENCHMARK(BM_LibcurlAlone)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RestClient)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RestClientEightInFlight)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
