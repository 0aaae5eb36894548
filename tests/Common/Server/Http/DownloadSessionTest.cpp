#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "Common/Server/Http/DownloadSession.h"
#include "Common/Server/Http/HttpSession.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/RunAwaitable.h"
#include "tests/fixtures/TinyProxy.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixServer;
using testing::Fault;

const char* kPath = "/VXD/macos/installer.pkg";

std::string everyByteValue(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7) % 256);
  return bytes;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    files.push_back(entry.path());
  }
  return files;
}

std::filesystem::path download(std::string url, std::filesystem::path folder,
                               std::optional<std::size_t> maxBytes = std::nullopt) {
  return testing::runAwaitable<std::filesystem::path>(
      [url, folder, maxBytes]() -> boost::asio::awaitable<std::filesystem::path> {
        co_return co_await DownloadSession::shared().download(url, folder, maxBytes);
      });
}

// The URL-loading code of the failure a download ended with; 0 for none.
int failureCode(std::string url, std::filesystem::path folder) {
  try {
    download(std::move(url), std::move(folder));
  } catch (const HttpError& error) {
    return error.underlying() ? error.underlying()->code : -1;
  }
  return 0;
}

class DownloadSessionTest : public ::testing::Test {
 protected:
  DownloadSessionTest() {
    HttpSession::setAdditionalCertificateAuthorityFile(FakeVaultrixServer::caFile());
  }

  std::string url() const { return server.baseURL() + kPath; }

  FakeVaultrixServer server;
  test::TemporaryFolder folder;
  // The session takes the system's proxy settings; the fake server is reached directly.
  test::ScopedEnvironment directToLoopback{"no_proxy", "127.0.0.1"};
};

TEST_F(DownloadSessionTest, TheBodyLandsAsServedInAPrivateFileWhateverTheStatus) {
  const std::string body = everyByteValue(3 * 1024 * 1024 + 17);
  for (int status : {200, 404, 500}) {
    SCOPED_TRACE(status);
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/octet-stream";
    server.reply(kPath, reply);
    std::filesystem::path file = download(url(), folder.path());
    EXPECT_EQ(file.parent_path(), folder.path());
    EXPECT_EQ(contentOf(file), body);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::remove(file);
  }
  server.reply(kPath, FakeReply::xml("", 200));
  EXPECT_EQ(contentOf(download(url(), folder.path())), "");
  // A plain GET: none of a REST client's cookies or headers.
  for (const auto& request : server.requestsTo(kPath)) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.header("Cookie"));
    EXPECT_FALSE(request.header("User-Agent"));
  }
}

TEST_F(DownloadSessionTest, AFailedTransferLeavesNoFile) {
  server.reply(kPath, FakeReply::xml(everyByteValue(1 << 20)));
  FakeVaultrixServer untrusted(true);
  untrusted.reply(kPath, FakeReply::xml("body"));
  const struct {
    const char* name;
    std::function<std::string()> prepare;
    std::filesystem::path folder;
    int code;
  } cases[] = {
      {"truncated",
       [&] {
         server.failNext(kPath, Fault::truncated(4096));
         return url();
       },
       folder.path(), UrlErrorCode::networkConnectionLost},
      {"dropped",
       [&] {
         server.failNext(kPath, Fault::drop());
         return url();
       },
       folder.path(), UrlErrorCode::networkConnectionLost},
      {"untrusted certificate", [&] { return untrusted.baseURL() + kPath; }, folder.path(),
       UrlErrorCode::serverCertificateUntrusted},
      {"no folder", [&] { return url(); }, folder.path() / "absent",
       UrlErrorCode::cannotWriteToFile},
      {"unsupported scheme", [] { return std::string("file:///etc/hostname"); }, folder.path(),
       UrlErrorCode::unsupportedURL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureCode(c.prepare(), c.folder), c.code);
    EXPECT_TRUE(filesIn(folder.path()).empty());
  }
}

// The fake server compresses an XML reply, so a long one comes small on the
// wire: a bound holds for what the body decodes to, and for a length
// announced before any of the body; without one a download takes any length.
TEST_F(DownloadSessionTest, ABoundedDownloadLongerThanItsBoundFailsAndLeavesNoFile) {
  constexpr std::size_t kBound = 64 * 1024;
  const auto announced = [](std::uint64_t length) {
    auto reply = FakeReply::streamed(
        length, [](std::uint64_t, char* data, std::size_t size) { std::memset(data, 'x', size); });
    reply.contentType = "application/octet-stream";
    return reply;
  };
  const struct {
    const char* name;
    FakeReply reply;
    std::optional<std::size_t> bound;
    bool fits;
  } cases[] = {
      {"compressed, decoding to the bound", FakeReply::xml(std::string(kBound, 'a')), kBound, true},
      {"compressed, decoding past the bound", FakeReply::xml(std::string(16 * kBound, 'a')), kBound,
       false},
      {"announced longer than the bound", announced(kBound + 1), kBound, false},
      {"compressed, without a bound", FakeReply::xml(std::string(16 * kBound, 'a')), std::nullopt,
       true},
      {"announced, without a bound", announced(16 * kBound), std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reply(kPath, c.reply);
    try {
      const std::filesystem::path file = download(url(), folder.path(), c.bound);
      EXPECT_TRUE(c.fits);
      EXPECT_EQ(std::filesystem::file_size(file),
                c.reply.streamedLength ? c.reply.streamedLength : c.reply.body.size());
      std::filesystem::remove(file);
    } catch (const HttpError& error) {
      EXPECT_FALSE(c.fits) << error.what();
      ASSERT_TRUE(error.underlying());
      EXPECT_EQ(error.underlying()->code, UrlErrorCode::dataLengthExceedsMaximum);
    }
    EXPECT_TRUE(filesIn(folder.path()).empty());
  }
}

TEST_F(DownloadSessionTest, CancellingAStalledDownloadRemovesItsPartialFile) {
  server.reply(kPath, FakeReply::xml(everyByteValue(1 << 20)));
  server.failNext(kPath, Fault::stalled(64 * 1024));
  test::RunningContext context;
  boost::asio::cancellation_signal cancel;
  std::string target = url();
  std::filesystem::path into = folder.path();
  auto body = [target, into]() -> boost::asio::awaitable<std::filesystem::path> {
    co_return co_await DownloadSession::shared().download(target, into);
  };
  auto outcome = boost::asio::co_spawn(
      context.executor(), body,
      boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  // Cancelled only once the part has reached the file.
  auto deadline = std::chrono::steady_clock::now() + test::kPatience;
  auto partArrived = [&] {
    auto files = filesIn(folder.path());
    return files.size() == 1 && std::filesystem::file_size(files[0]) == 64 * 1024;
  };
  while (!partArrived() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(partArrived());
  boost::asio::post(context.executor(),
                    [&cancel] { cancel.emit(boost::asio::cancellation_type::terminal); });
  try {
    outcome.get();
    FAIL() << "the download completed";
  } catch (const HttpError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
  EXPECT_TRUE(filesIn(folder.path()).empty());
  server.releaseHangs();
}

TEST_F(DownloadSessionTest, TheSystemProxySettingsApply) {
  if (!testing::TinyProxy::available()) GTEST_SKIP() << "tinyproxy is not installed";
  testing::TinyProxy proxy("proxyuser", "proxypass");
  server.reply(kPath, FakeReply::xml("installer"));
  test::ScopedEnvironment upper("HTTPS_PROXY", std::nullopt);
  test::ScopedEnvironment all("ALL_PROXY", std::nullopt);
  test::ScopedEnvironment noProxyUpper("NO_PROXY", std::nullopt);
  test::ScopedEnvironment https(
      "https_proxy", "http://proxyuser:proxypass@127.0.0.1:" + std::to_string(proxy.port()));
  {
    test::ScopedEnvironment noProxy("no_proxy", std::nullopt);
    EXPECT_EQ(contentOf(download(url(), folder.path())), "installer");
    EXPECT_NE(proxy.log().find("127.0.0.1"), std::string::npos);
  }
  const std::string logBefore = proxy.log();
  {
    test::ScopedEnvironment noProxy("no_proxy", "127.0.0.1");
    EXPECT_EQ(contentOf(download(url(), folder.path())), "installer");
  }
  EXPECT_EQ(proxy.log(), logBefore);
  EXPECT_EQ(server.requestCount(kPath), 2u);
}

}  // namespace
}  // namespace vx
