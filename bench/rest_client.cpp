// Requests per second through the REST client against the fake server with
// keep-alive, beside libcurl alone on one reused handle sending the same
// request (compressed replies accepted) to the same server in the same run.
//
// A request of a coroutine takes two thread hand-offs: to the transfer thread,
// and its result back to the coroutine's executor. One after another, the
// transfer thread is still waiting briefly for the next request when it comes,
// so only the way back wakes a sleeping thread. The rows "FromOtherThread"
// add two more of the benchmark's own (onto the worker pool and back through
// a future), as a caller outside the pool pays them.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <memory>
#include <vector>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"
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

std::shared_ptr<vx::VaultrixREST> makeClient() {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::ServerInfo info;
  info.url = server().baseURL();
  return std::make_shared<vx::VaultrixREST>(info, false, vx::ProxyInfo{}, 0);
}

boost::asio::awaitable<int> statusCall(std::shared_ptr<vx::VaultrixREST> client) {
  auto target = vx::VaultrixTargets::getSystemStatus();
  std::string failureText = "Failed: ";
  auto request = client->requestXml(std::move(target), std::move(failureText));
  auto document = co_await std::move(request);
  co_return document->document_element() ? 1 : 0;
}

// Starts `count` requests of the client as coroutines on `executor`;
// `failure` describes the last that did not get the reply.
template <class Executor>
void startCalls(Executor executor, const std::shared_ptr<vx::VaultrixREST>& client, int count,
                std::string& failure) {
  for (int i = 0; i < count; ++i) {
    boost::asio::co_spawn(executor, statusCall(client),
                          [&failure](const std::exception_ptr& error, int result) {
                            if (error) {
                              failure = vx::errorDescription(error);
                            } else if (result != 1) {
                              failure = "unexpected reply";
                            }
                          });
  }
}

// The calling coroutines run on the benchmark's own thread, as the backend's
// run on a pool thread: only the client's own hand-offs are measured.
void restClientInFlight(benchmark::State& state, int inFlight) {
  auto client = makeClient();
  boost::asio::io_context caller(1);
  std::string failure;
  for (auto _ : state) {
    startCalls(caller.get_executor(), client, inFlight, failure);
    caller.restart();
    caller.run();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_RestClient(benchmark::State& state) {
  restClientInFlight(state, 1);
}

// Eight requests of one client in flight at once: the transfer thread keeps
// several connections busy, so the thread hand-offs overlap.
void BM_RestClientEightInFlight(benchmark::State& state) {
  restClientInFlight(state, 8);
}

void BM_RestClientFromOtherThread(benchmark::State& state) {
  auto client = makeClient();
  for (auto _ : state) {
    auto done = boost::asio::co_spawn(vx::platform::poolExecutor(), statusCall(client),
                                      boost::asio::use_future);
    if (done.get() != 1) state.SkipWithError("unexpected reply");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RestClientEightInFlightFromOtherThread(benchmark::State& state) {
  auto client = makeClient();
  constexpr int kInFlight = 8;
  for (auto _ : state) {
    std::vector<std::future<int>> calls;
    for (int i = 0; i < kInFlight; ++i) {
      calls.push_back(boost::asio::co_spawn(vx::platform::poolExecutor(), statusCall(client),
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
BENCHMARK(BM_RestClientFromOtherThread)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RestClientEightInFlightFromOtherThread)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
