#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Common/Server/Http/CancelHolder.h"
#include "Common/Server/Http/CurlMultiLoop.h"
#include "Common/Server/Http/HttpProvider.h"
#include "Common/Server/Http/MimeType.h"
#include "Common/Server/ServerDateFormatter.h"
#include "Common/Server/Upload/FileHandle.h"
#include "Common/Server/XmlChildren.h"
#include "tests/fixtures/DescriptorSlots.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/RunAwaitable.h"
#include "tests/fixtures/ThreadSlots.h"

namespace vx {
namespace {

using testing::FakeVaultrixServer;
using testing::Fault;

HttpProvider plainProvider() {
  HttpSession::setAdditionalCertificateAuthorityFile(FakeVaultrixServer::caFile());
  return HttpProvider(std::make_shared<const HttpSession>(SessionConfiguration{}), {});
}

HttpRequest postTo(const FakeVaultrixServer& server, StatusValidation validation) {
  HttpRequest request;
  request.url = server.baseURL() + "/feedback.php";
  request.method = HttpMethod::post;
  request.formBody = "email=a%40b.c";
  request.validation = validation;
  return request;
}

TEST(HttpProviderTest, ValidationDecidesWhetherAStatusIsAFailure) {
  FakeVaultrixServer server;
  server.reply("/feedback.php", "oops", 500);
  HttpProvider provider = plainProvider();
  auto unchecked =
      testing::runAwaitable<HttpResponse>([&]() -> boost::asio::awaitable<HttpResponse> {
        HttpRequest request = postTo(server, StatusValidation::none);
        co_return co_await provider.request(std::move(request));
      });
  EXPECT_EQ(unchecked.statusCode, 500);
  EXPECT_EQ(unchecked.body, "oops");
  try {
    testing::runAwaitable<HttpResponse>([&]() -> boost::asio::awaitable<HttpResponse> {
      HttpRequest request = postTo(server, StatusValidation::successCodes);
      co_return co_await provider.request(std::move(request));
    });
    FAIL();
  } catch (const HttpError& e) {
    ASSERT_EQ(e.kind(), HttpError::Kind::statusCode);
    EXPECT_EQ(e.response()->body, "oops");
  }
}

TEST(HttpProviderTest, CancellingTheAwaitingOperationCancelsTheRequestPromptly) {
  using namespace boost::asio::experimental::awaitable_operators;
  FakeVaultrixServer server;
  server.failNext("/feedback.php", Fault::hang());
  HttpProvider provider = plainProvider();
  auto started = std::chrono::steady_clock::now();
  bool timerWon = testing::runAwaitable<bool>([&]() -> boost::asio::awaitable<bool> {
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor, std::chrono::milliseconds(100));
    auto request = provider.request(postTo(server, StatusValidation::successCodes));
    auto expiry = timer.async_wait(boost::asio::use_awaitable);
    auto winner = co_await (std::move(request) || std::move(expiry));
    co_return winner.index() == 1;
  });
  EXPECT_TRUE(timerWon);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  server.releaseHangs();
}

// Each request is added the moment the one before completed, with cancels
// among them: the transfer thread, which waits briefly for the next request
// before it sleeps, must never miss one. One caller alone shows a missed one
// (nothing else wakes the thread); several at once show a race.
TEST(HttpProviderTest, RequestsAddedBackToBackAllComplete) {
  FakeVaultrixServer server;
  server.reply("/feedback.php", "thanks");
  HttpProvider provider = plainProvider();
  constexpr int kRequestsEach = 40;
  for (int threads : {1, 4}) {
    std::vector<std::thread> callers;
    std::vector<int> completed(threads, 0);
    for (int t = 0; t < threads; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < kRequestsEach; ++i) {
          std::promise<void> done;
          auto handle = provider.request(postTo(server, StatusValidation::successCodes),
                                         [&done](HttpResult) { done.set_value(); });
          if (i % 7 == 3) handle->cancel();
          if (done.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            return;
          }
          ++completed[t];
        }
      });
    }
    for (auto& caller : callers) caller.join();
    for (int t = 0; t < threads; ++t) {
      EXPECT_EQ(completed[t], kRequestsEach) << "caller " << t << " of " << threads;
    }
  }
}

// A burst leaves several kept-alive connections; the server closes them all
// once they have been idle past its keep-alive time (1 s for the fake server).
// The next request must still get its reply: a connection the server closed
// is not one to fail a request on.
TEST(HttpProviderTest, ARequestAfterTheServerClosedIdleConnectionsGetsItsReply) {
  FakeVaultrixServer server;
  server.reply("/feedback.php", "thanks");
  server.failNext("/feedback.php", Fault::slow(std::chrono::milliseconds(200)), 12);
  HttpProvider provider = plainProvider();
  constexpr int kBurst = 12;
  std::vector<std::promise<HttpResult>> burst(kBurst);
  for (auto& reply : burst) {
    provider.request(postTo(server, StatusValidation::successCodes),
                     [&reply](HttpResult result) { reply.set_value(std::move(result)); });
  }
  for (auto& reply : burst) {
    auto result = reply.get_future().get();
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (int i = 0; i < 3; ++i) {
    auto response =
        testing::runAwaitable<HttpResponse>([&]() -> boost::asio::awaitable<HttpResponse> {
          co_return co_await provider.request(postTo(server, StatusValidation::successCodes));
        });
    EXPECT_EQ(response.body, "thanks") << "request " << i;
  }

  // A request that fails on a new connection is not sent again.
  FakeVaultrixServer dropping;
  dropping.reply("/feedback.php", "thanks");
  dropping.failNext("/feedback.php", Fault::drop());
  try {
    testing::runAwaitable<HttpResponse>([&]() -> boost::asio::awaitable<HttpResponse> {
      co_return co_await provider.request(postTo(dropping, StatusValidation::successCodes));
    });
    ADD_FAILURE() << "a dropped request got a reply";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::underlying);
  }
  EXPECT_EQ(dropping.requestCount("/feedback.php"), 1u);
}

// The fake server compresses an XML reply, so a long one comes small on the
// wire: the bound holds for what it decodes to, and for a length announced
// before any of the body.
TEST(HttpProviderTest, AReplyBodyLongerThanTheBoundFailsTheRequest) {
  constexpr std::size_t kBound = 64 * 1024;
  const std::string element = "<entry><name>a file</name></entry>";
  const auto xmlOf = [&](std::size_t length) {
    std::string body;
    while (body.size() + element.size() <= length) body += element;
    return body + std::string(length - body.size(), ' ');
  };
  struct Case {
    const char* what;
    testing::FakeReply reply;
    bool fits;
  } cases[] = {
      {"compressed, decoding to the bound", testing::FakeReply::xml(xmlOf(kBound)), true},
      {"compressed, decoding past the bound", testing::FakeReply::xml(xmlOf(16 * kBound)), false},
      {"announced longer than the bound",
       [&] {
         auto reply = testing::FakeReply::streamed(
             kBound + 1,
             [](std::uint64_t, char* data, std::size_t size) { std::memset(data, 'x', size); });
         reply.contentType = "application/octet-stream";
         return reply;
       }(),
       false},
  };
  HttpSession::setAdditionalCertificateAuthorityFile(FakeVaultrixServer::caFile());
  SessionConfiguration configuration;
  configuration.maxReplyBodyBytes = kBound;
  HttpProvider provider(std::make_shared<const HttpSession>(configuration), {});
  for (auto& [what, reply, fits] : cases) {
    FakeVaultrixServer server;
    server.reply("/feedback.php", reply);
    try {
      auto response =
          testing::runAwaitable<HttpResponse>([&]() -> boost::asio::awaitable<HttpResponse> {
            co_return co_await provider.request(postTo(server, StatusValidation::successCodes));
          });
      EXPECT_TRUE(fits) << what;
      EXPECT_EQ(response.body.size(), kBound) << what;
    } catch (const HttpError& e) {
      EXPECT_FALSE(fits) << what << ": " << e.what();
      ASSERT_TRUE(e.underlying()) << what;
      EXPECT_EQ(e.underlying()->code, UrlErrorCode::dataLengthExceedsMaximum) << what;
    }
  }
}

TEST(HttpProviderTest, CancelHolderCancelsOnlyWhileItLives) {
  std::weak_ptr<CancelHolder> gone;
  {
    auto holder = std::make_shared<CancelHolder>();
    gone = holder;
  }
  CancelHolder::cancel(gone);  // nothing to cancel, nothing happens
  auto empty = std::make_shared<CancelHolder>();
  CancelHolder::cancel(empty);
  EXPECT_EQ(empty->cancelToken(), nullptr);
}

TEST(HttpProviderTest, ServerDatesUseTheCalendarYear) {
  using namespace std::chrono;
  // 2024-12-30 lies in the first week of 2025.
  sys_days day = year{2024} / December / 30;
  auto instant = day + hours(23) + minutes(5) + seconds(9);
  EXPECT_EQ(serverDateFormatter().string(instant), "2024-12-30 23:05:09");
  sys_days newYear = year{2027} / January / 1;
  EXPECT_EQ(serverDateFormatter().string(newYear), "2027-01-01 00:00:00");
}

TEST(HttpProviderTest, SmallHelpersOfTheReplyReaders) {
  pugi::xml_document document;
  document.load_string("<e><a>1</a><b>2</b><a>3</a></e><x/>");
  auto children = xmlChildrenDictionary(document.child("e"));
  EXPECT_EQ(children, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
  EXPECT_TRUE(xmlChildrenDictionary(document.child("x")).empty());
  EXPECT_EQ(xmlChildrenDictionaries(document.select_nodes("e")).size(), 1u);
  EXPECT_TRUE(xmlChildrenDictionaries(document.select_nodes("missing")).empty());

  EXPECT_EQ(mimeType("no-such-extension"), "application/octet-stream");
  EXPECT_EQ(mimeType(""), "application/octet-stream");
  EXPECT_EQ(mimeType("PNG"), "image/png");

  try {
    makeFileHandleForReading("/nonexistent/vx-file");
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
}

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  int port_ = 0;
};

// The transport code of a request's failure, or none when it was answered.
std::optional<int> failureCode(const HttpProvider& provider, const std::string& url,
                               std::optional<int>* beneath = nullptr) {
  try {
    testing::runAwaitable<HttpResponse>([&]() -> boost::asio::awaitable<HttpResponse> {
      HttpRequest request;
      request.url = url;
      request.method = HttpMethod::get;
      co_return co_await provider.request(std::move(request));
    });
  } catch (const HttpError& error) {
    if (!error.underlying()) return std::nullopt;
    if (beneath != nullptr && error.underlying()->underlying) {
      *beneath = error.underlying()->underlying->code;
    }
    return error.underlying()->code;
  }
  return std::nullopt;
}

using HttpProviderDeathTest = test::ThreadShortageTest;

// A request that finds no thread for its transfer fails, instead of ending
// the process from the worker pool; once threads can start again the next
// request goes out.
TEST_F(HttpProviderDeathTest, ARequestWithoutATransferThreadFailsAndTheNextGoesOut) {
  EXPECT_EXIT(
      {
        alarm(30);
        RefusingPort port;
        HttpProvider provider = plainProvider();
        platform::poolExecutor();
        test::requireInChild(test::ThreadSlots::limit(), "the process can be limited");
        test::ThreadSlots slots;
        slots.holdAllBut(0);
        std::optional<int> beneath;
        test::requireInChild(failureCode(provider, port.url(), &beneath) == UrlErrorCode::unknown,
                             "the request fails while no thread can start");
        test::requireInChild(beneath == EAGAIN, "with the reason beneath");
        slots.releaseAll();
        test::requireInChild(failureCode(provider, port.url()) == UrlErrorCode::cannotConnectToHost,
                             "the next request reaches the network");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// With one descriptor left, the transfer loop's idle watch can be made but not
// the socket pair that wakes it for an added transfer. Such a loop was kept
// and slept through every later request of the process, also once
// descriptors were free again.
TEST(HttpProviderDescriptorDeathTest,
     ARequestWhoseTransferLoopCannotBeWokenFailsAndTheNextGoesOut) {
  if (!test::DescriptorSlots::canHoldAll()) GTEST_SKIP() << "the sanitizers need descriptors";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(30);
        RefusingPort port;
        HttpProvider provider = plainProvider();
        platform::poolExecutor();
        CurlMultiLoop::ensureGlobalInit();
        test::DescriptorSlots slots;
        slots.holdAllBut(1);
        test::requireInChild(failureCode(provider, port.url()).has_value(),
                             "the request fails while descriptors are short");
        slots.releaseAll();
        // Long enough for the loop to have gone to sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        test::requireInChild(failureCode(provider, port.url()) == UrlErrorCode::cannotConnectToHost,
                             "the next request reaches the network");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vx
