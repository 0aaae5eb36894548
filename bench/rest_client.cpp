// Requests per second through the REST client against the fake server with
// keep-alive, beside libcurl alone on one reused handle sending the same
// request (compressed replies accepted) to the same server in the same run.
//
// The argument of a row picks the endpoint's reply. 0: "text/xml", which the
// fake server's HTTP library compresses with brotli at its highest quality, a
// cost (about 0.5 ms here) that then dominates every request on both sides.
// 1: the same body as "application/xml; charset=utf-8", which it sends as it
// is, so that the rows compare the two clients and not the server.
//
// A request of a coroutine takes two thread hand-offs: to the transfer thread,
// and its result back to the coroutine's executor. One after another, the
// transfer thread is still waiting briefly for the next request when it comes,
// so only the way back wakes a sleeping thread. "LibcurlOnOtherThread" prices
// the two alone: libcurl's own request, handed to a thread of its own and back,
// beside libcurl alone; the client can come no closer to libcurl alone than
// that row does while its transfers stay off its callers' threads. The rows
// "FromOtherThread" add two more of the benchmark's own (onto the worker pool
// and back through a future), as a caller outside the pool pays them.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/Server/Http/BriefWait.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"
#include "bench/PairedTimes.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace {

const char* kPath = "/core/getsystemstatus";

vx::testing::FakeVaultrixServer* makeServer(const char* contentType) {
  auto* fake = new vx::testing::FakeVaultrixServer();
  vx::testing::FakeReply reply;
  reply.body = "<xml><status><appversion>23.1</appversion></status></xml>";
  reply.contentType = contentType;
  fake->reply(kPath, std::move(reply));
  return fake;
}

// `plain` as the row's argument says.
vx::testing::FakeVaultrixServer& server(bool plain) {
  static auto* compressed = makeServer("text/xml");
  static auto* uncompressed = makeServer("application/xml; charset=utf-8");
  return plain ? *uncompressed : *compressed;
}

bool plainEndpoint(const benchmark::State& state) {
  return state.range(0) != 0;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// The client's request on one easy handle, reused from one request to the next.
class BaselineHandle {
 public:
  explicit BaselineHandle(bool plain)
      : easy_(curl_easy_init()), url_(server(plain).baseURL() + kPath) {
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &discard);
    // The client asks for compressed replies; the baseline asks for the same.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  }
  ~BaselineHandle() { curl_easy_cleanup(easy_); }
  BaselineHandle(const BaselineHandle&) = delete;
  BaselineHandle& operator=(const BaselineHandle&) = delete;

  CURL* get() const { return easy_; }

 private:
  CURL* easy_;
  std::string url_;
  std::string ca_ = vx::testing::FakeVaultrixServer::caFile();
};

// libcurl alone: the request on the calling thread.
class LibcurlAlone {
 public:
  explicit LibcurlAlone(bool plain) : handle_(plain) {}

  bool request() { return curl_easy_perform(handle_.get()) == CURLE_OK; }

 private:
  BaselineHandle handle_;
};

// The same handle driven by a thread of its own, as the client drives its
// transfers: the caller hands the request over and sleeps until the thread
// hands the result back. The thread waits briefly for the next request after
// each reply, as the client's transfer threads do, so one request after
// another costs one wake-up of the caller. What this adds to libcurl alone is
// the least that any client keeping transfers off its callers' threads adds.
class LibcurlOnOtherThread {
 public:
  explicit LibcurlOnOtherThread(bool plain) : handle_(plain), multi_(curl_multi_init()) {
    thread_ = std::thread([this] { run(); });
  }
  ~LibcurlOnOtherThread() {
    stop_.store(true);
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }
  LibcurlOnOtherThread(const LibcurlOnOtherThread&) = delete;
  LibcurlOnOtherThread& operator=(const LibcurlOnOtherThread&) = delete;

  bool request() {
    std::unique_lock lock(mutex_);
    finished_ = false;
    requested_.store(true);
    if (!waitingBriefly_.load()) curl_multi_wakeup(multi_);
    ended_.wait(lock, [this] { return finished_; });
    return result_ == CURLE_OK;
  }

 private:
  void run() {
    bool active = false;
    while (!stop_.load()) {
      if (requested_.exchange(false)) {
        curl_multi_add_handle(multi_, handle_.get());
        active = true;
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message does not outlive the removal of its handle.
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, handle_.get());
        active = false;
        {
          std::lock_guard lock(mutex_);
          result_ = result;
          finished_ = true;
        }
        ended_.notify_one();
        if (vx::awaitBriefly(requested_, waitingBriefly_)) break;
      }
      if (!active && requested_.load()) continue;
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  BaselineHandle handle_;
  CURLM* multi_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  std::atomic<bool> requested_{false};
  std::atomic<bool> waitingBriefly_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_LibcurlAlone(benchmark::State& state) {
  LibcurlAlone curl(plainEndpoint(state));
  for (auto _ : state) {
    if (!curl.request()) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}

std::shared_ptr<vx::VaultrixREST> makeClient(bool plain) {
  // The level the backend runs at once its start-up has applied the domains'
  // LOG_LEVEL, "information" when a domain sets none: the request's verbose
  // line is then not built.
  vx::setMinimumLogSeverity(vx::LogLevel::info);
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::ServerInfo info;
  info.url = server(plain).baseURL();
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

// Runs `inFlight` requests of the client as coroutines on `caller` until all
// have ended; false (with `failure` saying why) when one did not get the reply.
bool requestAll(boost::asio::io_context& caller, const std::shared_ptr<vx::VaultrixREST>& client,
                int inFlight, std::string& failure) {
  startCalls(caller.get_executor(), client, inFlight, failure);
  caller.restart();
  caller.run();
  return failure.empty();
}

// The calling coroutines run on the benchmark's own thread, as the backend's
// run on a pool thread: only the client's own hand-offs are measured.
void restClientInFlight(benchmark::State& state, int inFlight) {
  auto client = makeClient(plainEndpoint(state));
  boost::asio::io_context caller(1);
  std::string failure;
  for (auto _ : state) {
    if (!requestAll(caller, client, inFlight, failure)) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_RestClient(benchmark::State& state) {
  restClientInFlight(state, 1);
}

// Eight requests of one client in flight at once: past the first few, the
// session's requests go to the other transfer threads, so several threads keep
// connections busy and the thread hand-offs overlap. One thread alone cannot
// reach twice libcurl alone here: libcurl's own request takes about half its
// wall time in processor time on its thread (the loopback's receive side
// included).
void BM_RestClientEightInFlight(benchmark::State& state) {
  restClientInFlight(state, 8);
}

// Blocks of requests through ours and through libcurl alone (one at a time),
// taken in turns on the benchmark's thread: both see the machine as it drifts
// over the run (libcurl alone moves by a fifth from one run to the next here),
// so their ratio holds where two separate rows do not. Blocks rather than
// single requests, so that each side runs as it would on its own.
// `oursBlock(count, failure)` sends `count` requests, and says in `failure`
// why one did not get the reply.
template <class OursBlock>
void pairedWithLibcurl(benchmark::State& state, const std::string& oursName, OursBlock oursBlock) {
  constexpr int kBlock = 64;
  using Clock = vx::bench::PairedTimes::Clock;
  LibcurlAlone curl(plainEndpoint(state));
  std::string failure;
  vx::bench::PairedTimes times;
  for (auto _ : state) {
    const auto start = Clock::now();
    oursBlock(kBlock, failure);
    const auto between = Clock::now();
    for (int i = 0; i < kBlock && failure.empty(); ++i) {
      if (!curl.request()) failure = "libcurl's request failed";
    }
    times.addTurn(start, between);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  times.report(state, oursName, "libcurl", "requests",
               static_cast<double>(state.iterations() * kBlock));
}

// The client's first request of a block finds the transfer thread asleep. The
// client's block goes `inFlight` requests at a time.
void pairedRatio(benchmark::State& state, int inFlight) {
  auto client = makeClient(plainEndpoint(state));
  boost::asio::io_context caller(1);
  pairedWithLibcurl(state, "client", [&](int count, std::string& failure) {
    for (int i = 0; i < count / inFlight && failure.empty(); ++i) {
      requestAll(caller, client, inFlight, failure);
    }
  });
}

void BM_RestClientPairedRatio(benchmark::State& state) {
  pairedRatio(state, 1);
}

void BM_RestClientEightInFlightPairedRatio(benchmark::State& state) {
  pairedRatio(state, 8);
}

// The hand-offs alone, without the client's own work: libcurl on a thread of
// its own beside libcurl on the caller's thread.
void BM_LibcurlOnOtherThreadPairedRatio(benchmark::State& state) {
  LibcurlOnOtherThread handed(plainEndpoint(state));
  pairedWithLibcurl(state, "handed", [&](int count, std::string& failure) {
    for (int i = 0; i < count && failure.empty(); ++i) {
      if (!handed.request()) failure = "the handed-over request failed";
    }
  });
}

// One request after another from a coroutine on the worker pool, where the
// backend's callers run.
boost::asio::awaitable<std::string> requestsOnPool(benchmark::State& state,
                                                   std::shared_ptr<vx::VaultrixREST> client) {
  for (auto _ : state) {
    auto call = statusCall(client);
    if (co_await std::move(call) != 1) co_return "unexpected reply";
  }
  co_return "";
}

void BM_RestClientOnPool(benchmark::State& state) {
  auto client = makeClient(plainEndpoint(state));
  auto run = boost::asio::co_spawn(vx::platform::poolExecutor(), requestsOnPool(state, client),
                                   boost::asio::use_future);
  if (auto failure = run.get(); !failure.empty()) state.SkipWithError(failure.c_str());
  state.SetItemsProcessed(state.iterations());
}

void BM_RestClientFromOtherThread(benchmark::State& state) {
  auto client = makeClient(plainEndpoint(state));
  for (auto _ : state) {
    auto done = boost::asio::co_spawn(vx::platform::poolExecutor(), statusCall(client),
                                      boost::asio::use_future);
    if (done.get() != 1) state.SkipWithError("unexpected reply");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RestClientEightInFlightFromOtherThread(benchmark::State& state) {
  auto client = makeClient(plainEndpoint(state));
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

BENCHMARK(BM_LibcurlAlone)->UseRealTime()->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClient)->UseRealTime()->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClientEightInFlight)->UseRealTime()->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClientOnPool)->UseRealTime()->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClientPairedRatio)->UseRealTime()->MinTime(4.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClientEightInFlightPairedRatio)->UseRealTime()->MinTime(4.0)->Arg(0)->Arg(1);
BENCHMARK(BM_LibcurlOnOtherThreadPairedRatio)->UseRealTime()->MinTime(4.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClientFromOtherThread)->UseRealTime()->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_RestClientEightInFlightFromOtherThread)->UseRealTime()->MinTime(2.0)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
