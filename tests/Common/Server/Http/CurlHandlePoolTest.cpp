#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "Common/Server/Http/CurlHandlePool.h"
#include "Common/Server/Http/CurlMultiLoop.h"
#include "Common/Server/Http/HttpSession.h"
#include "tests/Common/Server/Http/SessionRequests.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using test::getOf;
using testing::FakeVaultrixServer;

constexpr const char* kPath = "/feedback.php";

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// The options every request below sets: the fake server's page, trusted,
// without a proxy, the reply dropped.
void aimAt(CURL* handle, const FakeVaultrixServer& server) {
  static const std::string ca = FakeVaultrixServer::caFile();
  const std::string url = server.baseURL() + kPath;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
}

void prepareNothing(CURL*) {}

HttpResult outcome(const HttpSession& session, HttpRequest request) {
  std::promise<HttpResult> done;
  auto result = done.get_future();
  session.start(std::move(request),
                [&done](HttpResult reply) { done.set_value(std::move(reply)); });
  EXPECT_EQ(result.wait_for(test::kReplyPatience), std::future_status::ready);
  return result.get();
}

// A request on a kept handle sets every option that some request sets, so
// nothing of the request before it (method, body, header lines, body bound,
// session) goes out with it, and the session that request belonged to can end.
TEST(CurlHandlePoolTest, NothingOfARequestGoesOutWithTheNextOnTheSameHandle) {
  FakeVaultrixServer server;
  server.reply(kPath, "thanks");
  HttpSession::setAdditionalCertificateAuthorityFile(FakeVaultrixServer::caFile());
  {
    SessionConfiguration first;
    first.additionalHeaders = {{"X-Session", "first"}};
    // Shorter than the reply, so the first request fails on its bound.
    first.maxReplyBodyBytes = 4;
    HttpSession session(first);
    HttpRequest form = getOf(server, kPath);
    form.method = HttpMethod::post;
    form.headers = {{"X-Last-Request", "yes"}};
    form.formBody = "email=a%40b.c";
    EXPECT_TRUE(std::holds_alternative<HttpError>(outcome(session, form)));

    HttpRequest upload = getOf(server, kPath);
    upload.method = HttpMethod::post;
    upload.multipart =
        MultipartPart{"file", "notes.txt", "text/plain", UploadSource::fromBytes("multipart body")};
    upload.validation = StatusValidation::none;
    outcome(session, upload);
  }
  HttpSession later{SessionConfiguration{}};
  // A download without a bound of its own, after a request with a small one.
  const auto folder = std::filesystem::temp_directory_path() / ("pool-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  HttpRequest download = getOf(server, kPath);
  download.downloadFolder = folder;
  const HttpResult downloaded = outcome(later, download);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(downloaded));
  const auto& file = std::get<HttpResponse>(downloaded).bodyFile;
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(std::filesystem::file_size(*file), 6u);
  std::filesystem::remove_all(folder);
  HttpRequest bare = getOf(server, kPath);
  bare.method = HttpMethod::post;
  const HttpResult posted = outcome(later, bare);
  const HttpResult got = outcome(later, getOf(server, kPath));
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(got));
  EXPECT_EQ(std::get<HttpResponse>(got).body, "thanks") << "the earlier bound still held";
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(posted));

  auto requests = server.requestsTo(kPath);
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[1].method, "POST");
  ASSERT_EQ(requests[1].parts.count("file"), 1u);
  EXPECT_EQ(requests[1].parts.at("file").content, "multipart body");
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[3].method, "POST");
  EXPECT_TRUE(requests[3].body.empty());
  EXPECT_EQ(requests[4].method, "GET");
  EXPECT_TRUE(requests[4].body.empty());
  for (std::size_t index = 2; index < requests.size(); ++index) {
    for (const auto& [name, value] : requests[index].headers) {
      EXPECT_NE(name, "X-Last-Request") << index;
      EXPECT_NE(name, "X-Session") << index;
      EXPECT_NE(name, "Content-Type") << index << ": " << value;
    }
  }
}

// A handle given back leaves its session's connection cache: the share can
// end while the handle waits in the pool.
TEST(CurlHandlePoolTest, AHandleGivenBackLeavesItsShare) {
  CurlMultiLoop::ensureGlobalInit();
  FakeVaultrixServer server;
  server.reply(kPath, "thanks");
  auto& pool = CurlHandlePool::shared();
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  CURL* handle = pool.take(&prepareNothing);
  ASSERT_NE(handle, nullptr);
  aimAt(handle, server);
  curl_easy_setopt(handle, CURLOPT_SHARE, share);
  ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
  pool.give(handle);
  EXPECT_EQ(curl_share_cleanup(share), CURLSHE_OK);
}

// More handles given back than the pool keeps: the rest end, and every one
// taken afterwards works. Only a handle the pool makes is prepared.
TEST(CurlHandlePoolTest, ABurstOfHandlesComesBackAndServesAgain) {
  CurlMultiLoop::ensureGlobalInit();
  FakeVaultrixServer server;
  server.reply(kPath, "thanks");
  auto& pool = CurlHandlePool::shared();
  static int prepared = 0;
  auto count = [](CURL*) {
    ++prepared;
  };
  std::vector<CURL*> burst;
  for (int i = 0; i < 20; ++i) burst.push_back(pool.take(count));
  const int made = prepared;
  for (CURL* handle : burst) pool.give(handle);
  for (int i = 0; i < 20; ++i) {
    CURL* handle = pool.take(count);
    aimAt(handle, server);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK) << "handle " << i;
    pool.give(handle);
  }
  EXPECT_EQ(server.requestCount(kPath), 20u);
  EXPECT_EQ(prepared, made) << "one after another, every handle came from the pool";
}

}  // namespace
}  // namespace vx
