#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Server/Http/CurlHandlePool.h"
#include "Common/Server/Http/CurlMultiLoop.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using testing::FakeVaultrixServer;

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// The options every request below sets: the fake server's page, trusted,
// without a proxy, the reply dropped.
void aimAt(CURL* handle, const FakeVaultrixServer& server) {
  static const std::string ca = FakeVaultrixServer::caFile();
  const std::string url = server.baseURL() + "/feedback.php";
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
}

// A handle comes back from the pool as a new one would be: nothing of the
// request it last made (method, body, header lines, proxy credentials) goes
// out with the next, and the session it belonged to can end.
TEST(CurlHandlePoolTest, AHandleGivenBackKeepsNothingOfItsLastRequest) {
  CurlMultiLoop::ensureGlobalInit();
  FakeVaultrixServer server;
  server.reply("/feedback.php", "thanks");
  auto& pool = CurlHandlePool::shared();

  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  CURL* first = pool.take();
  ASSERT_NE(first, nullptr);
  curl_slist* headers = curl_slist_append(nullptr, "X-Last-Request: yes");
  aimAt(first, server);
  curl_easy_setopt(first, CURLOPT_SHARE, share);
  curl_easy_setopt(first, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(first, CURLOPT_COPYPOSTFIELDS, "email=a%40b.c");
  curl_easy_setopt(first, CURLOPT_PROXYUSERNAME, "proxyuser");
  curl_easy_setopt(first, CURLOPT_PROXYPASSWORD, "proxypass");
  ASSERT_EQ(curl_easy_perform(first), CURLE_OK);
  pool.give(first);
  curl_slist_free_all(headers);
  // The share no longer counts the handle as its user.
  EXPECT_EQ(curl_share_cleanup(share), CURLSHE_OK);

  CURL* again = pool.take();
  ASSERT_EQ(again, first) << "the handle given back is the one taken next";
  aimAt(again, server);
  ASSERT_EQ(curl_easy_perform(again), CURLE_OK);
  pool.give(again);

  auto requests = server.requestsTo("/feedback.php");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_TRUE(requests[1].body.empty());
  for (const auto& [name, value] : requests[1].headers) {
    EXPECT_NE(name, "X-Last-Request");
    EXPECT_NE(name, "Proxy-Authorization");
    EXPECT_NE(name, "Content-Type") << value;
  }
}

// More handles given back than the pool keeps: the rest end, and every one
// taken afterwards works.
TEST(CurlHandlePoolTest, ABurstOfHandlesComesBackAndServesAgain) {
  CurlMultiLoop::ensureGlobalInit();
  FakeVaultrixServer server;
  server.reply("/feedback.php", "thanks");
  auto& pool = CurlHandlePool::shared();
  std::vector<CURL*> burst;
  for (int i = 0; i < 20; ++i) burst.push_back(pool.take());
  for (CURL* handle : burst) pool.give(handle);
  for (int i = 0; i < 20; ++i) {
    CURL* handle = pool.take();
    aimAt(handle, server);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK) << "handle " << i;
    pool.give(handle);
  }
  EXPECT_EQ(server.requestCount("/feedback.php"), 20u);
}

}  // namespace
}  // namespace vx
