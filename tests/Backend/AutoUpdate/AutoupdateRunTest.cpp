/*
 * Runs the whole update check against a fake server and observes it from outside: log lines,
 * requests, the files in the download folder and the hand-off in the holder. A pass needs a known
 * server version, loads the signed feed, compares versions, downloads the installer, checks its
 * digest and then hands both files over. A pass that fails logs one line and the loop goes on
 * after the interval; an unset running version or a cancellation ends it. Tests therefore script
 * the server first, start the check, wait for a log line or a new generation, and stop it before
 * counting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/Backend/AutoUpdate/AutoupdateFixture.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::Fault;
using namespace std::chrono_literals;

// Starts the line that a failed pass logs; the reason follows directly, so tests append the
// expected text to it.
const std::string kFailed = "Autoupdate check failed with: ";

// Gives empty text for a file that cannot be opened, so a comparison with a real installer fails
// instead of throwing.
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The same size gives the same bytes, so a test can call this again to recompute a digest. i * 31
// alone would repeat every 256 bytes; i / 4099 shifts the pattern by one every 4099 bytes. Byte
// 4099, for example, is 127070 % 256 = 94, where the first term alone gives 93.
std::string installerBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 4099) % 256);
  return bytes;
}

// Each test gets a new server, log and holders. Within one test they are shared, which is why the
// table tests clear the log and compare request counts with a starting value.
class AutoupdateRunTest : public test::AutoupdateFixture {};

TEST_F(AutoupdateRunTest, AnUnsetRunningVersionStopsAtOnceAndZeroZeroZeroZeroRuns) {
  AutoupdateConfiguration unset = configuration();
  unset.runningVersion = "0.0.0";
  auto stopped = start(unset);
  // Here run() ends by itself, without a stop(). This call takes the result out of the future, so
  // the stop() in the destructor finds nothing left to cancel.
  EXPECT_EQ(stopped->endedWithin(test::kPatience),
            "App version is unset. Stopping autoupdate checker");

  AutoupdateConfiguration zeros = configuration();
  zeros.runningVersion = "0.0.0.0";
  auto running = start(zeros);
  // No server version was set, so the pass fails before any request. The failure line proves that
  // a pass ran, which "0.0.0" does not allow.
  EXPECT_TRUE(logged(kFailed));
  EXPECT_EQ(running->endedWithin(0ms), "timeout");
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(AutoupdateRunTest, WithoutASystemStatusEveryPassFailsWithoutARequest) {
  auto running = start();
  // Three lines, at about 50, 350 and 650 ms with the default delays, show that a failed pass does
  // not end the loop.
  EXPECT_TRUE(logged(kFailed, 3));
  for (const auto& line : log.linesStartingWith(kFailed)) {
    EXPECT_EQ(line, kFailed + "Not running because systemstatus is not available");
  }
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_NE(running->stop().find("Operation canceled"), std::string::npos);
}

TEST_F(AutoupdateRunTest, OneFeedRequestAfterTheFirstDelayThenOneAnIntervalAfterEachPassEnded) {
  serverVersion("23.253.3");
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  // The server outlives this test body but its handler refers to two locals. The check is declared
  // after them and so ends before they go. The reply is no token, so each pass fails right after
  // its feed request and logs a line to wait for.
  server.on(test::kFeedPath, [&](const testing::RecordedRequest&) {
    std::lock_guard lock(mutex);
    arrivals.push_back(std::chrono::steady_clock::now());
    return FakeReply::xml("not a token");
  });
  // The first pass takes 200 ms at the server: the wait counts from its end.
  server.failNext(test::kFeedPath, Fault::slow(200ms));
  // Taken before the start, so the measured first delay can only come out longer than the real
  // one, not shorter.
  const auto started = std::chrono::steady_clock::now();
  auto running = start(configuration(50ms, 300ms));
  ASSERT_TRUE(logged(kFailed, 3));
  running->stop();
  // A copy: the server calls the handler, which takes the lock, while it
  // holds its own lock, which requestsTo below takes too.
  const auto seen = [&] {
    std::lock_guard lock(mutex);
    return arrivals;
  }();
  // Guards the indexing below. The bounds there are lower ones only, because a busy machine can
  // stretch a gap but not shorten it.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_GE(seen[0] - started, 50ms);
  // 200 ms for the slow reply plus the interval of 300 ms. Were the interval counted from the
  // start of a pass, the gap could be as short as 300 ms.
  EXPECT_GE(seen[1] - seen[0], 500ms);
  EXPECT_GE(seen[2] - seen[1], 300ms);
  for (const auto& request : server.requestsTo(test::kFeedPath)) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.header("Cookie"));
    EXPECT_FALSE(request.header("User-Agent"));
    EXPECT_TRUE(request.query.empty());
  }
}

TEST_F(AutoupdateRunTest, TheServerListDecidesWhetherTheInstallerIsFetched) {
  const struct {
    const char* name;
    // An absent optional leaves the claim out, which restricts nothing, while an empty list is a
    // claim that no server version meets. Entries are alternatives and the conditions within one
    // entry must all hold: 23.253.3 fails both "<23.1" and ">=24", but meets ">= 23.1 , <24".
    std::optional<std::vector<std::string>> supported;
    std::optional<std::string> failure;
  } cases[] = {
      {"unsuitable", std::vector<std::string>{"<23.1", ">=24"},
       "Update is not compatible with current server version 23.253.3. Compatible with: <23.1 "
       "or >=24"},
      {"empty list", std::vector<std::string>{},
       "Update is not compatible with current server version 23.253.3. Compatible with: "},
      {"suitable with spaces", std::vector<std::string>{">= 23.1 , <24"}, std::nullopt},
      {"second entry", std::vector<std::string>{"<23.1", ">= 23.1 , <24"}, std::nullopt},
      {"no list", std::nullopt, std::nullopt},
  };
  serverVersion("23.253.3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // The server goes on counting over all cases, so each one compares with its own starting
    // value.
    const std::size_t installerRequests = server.requestCount(test::kInstallerPath);
    offer("v23.253.4", installerBytes(1000), [&](nlohmann::json& claims) {
      if (c.supported) claims["supportedServerVersions"] = *c.supported;
    });
    // The long interval leaves room for one pass only before stop(), which makes the exact request
    // count below possible.
    auto running = start(configuration(50ms, 10s));
    if (c.failure) {
      ASSERT_TRUE(logged(kFailed));
      EXPECT_EQ(log.linesStartingWith(kFailed)[0], kFailed + *c.failure);
      EXPECT_EQ(server.requestCount(test::kInstallerPath), installerRequests);
    } else {
      ASSERT_TRUE(logged("Autoupdate: Installing update via ESClient..."));
      EXPECT_EQ(server.requestCount(test::kInstallerPath), installerRequests + 1);
    }
    running->stop();
  }
}

TEST_F(AutoupdateRunTest, OnlyAHigherOfferedVersionFetchesTheInstaller) {
  const struct {
    const char* offered;
    const char* line;
  } cases[] = {
      {"v23.253.4", "Autoupdate: Installing update via ESClient..."},
      {"23.253.3.0", "Autoupdate: No update available, same version"},
      {"23.253", "Current version 23.253.3 is higher than 23.253, downgrade is not allowed"},
  };
  serverVersion("23.253.3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    log.clear();
    const std::size_t installerRequests = server.requestCount(test::kInstallerPath);
    offer(c.offered, installerBytes(1000));
    auto running = start(configuration(50ms, 10s));
    ASSERT_TRUE(logged(c.line));
    running->stop();
    const bool fetched = std::string(c.offered) == "v23.253.4";
    EXPECT_EQ(server.requestCount(test::kInstallerPath), installerRequests + (fetched ? 1 : 0));
    // Having nothing to install is a normal end of a pass, not a failure.
    EXPECT_EQ(log.count(kFailed), 0u);
    // The first case may have handed over its feed and installer, and those two files stay. The
    // expected count is therefore 2 once an update is recorded and 0 otherwise.
    if (!fetched) {
      // A pass that hands nothing over leaves none of its files.
      EXPECT_TRUE(
          test::eventually([&] { return downloads().size() == (updates.lastUpdate() ? 2u : 0u); }));
    }
  }
}

TEST_F(AutoupdateRunTest, AFullPassLogsItsStepsInOrder) {
  serverVersion("23.253.3");
  offer("v23.253.4", installerBytes(1000));
  auto running = start();
  ASSERT_TRUE(logged("Autoupdate: Installing update via ESClient..."));
  running->stop();
  const auto lines = log.lines();
  const std::string feedURL = server.baseURL() + test::kFeedPath;
  // The dates are the fixture's iat and exp: 1735516800 is 2024-12-30 and exp lies 31536000 s, or
  // 365 days, later. The list of server versions is nil because offer() got no change to add one.
  const std::vector<std::string> expected = {
      "Autoupdate: Loading JWT from " + feedURL + "...",
      "Autoupdate: currentVersion=23.253.3 onlineVersion=JwtData(iss: \"Corvexa\", iat: "
      "2024-12-30T00:00:00Z, exp: 2025-12-30T00:00:00Z, macOsFileURL: " +
          installerURL() +
          ", gitVersion: \"git-v23.253.4\", displayVersion: \"v23.253.4\", macOsFileSHA256: \"" +
          test::sha256Hex(installerBytes(1000)) + "\", supportedServerVersions: nil)",
      "Autoupdate: Loading installer for v23.253.4 from " + installerURL() + "...",
      "Autoupdate: Installing update via ESClient...",
  };
  // Without this check, begin() + 4 below could point past the end. Later lines are left out of
  // the comparison, since stopping may log more.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
}

TEST_F(AutoupdateRunTest, TheHandOffNamesTheCheckedFilesAndEachPassDownloadsAgain) {
  serverVersion("23.253.3");
  const std::string installer = installerBytes(3 * 1024 * 1024);
  // Either case of the hexadecimal digest is the same digest.
  offer("v23.253.4", installer, [&](nlohmann::json& claims) {
    std::string upper = test::sha256Hex(installer);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    claims["macOsFileSHA256"] = upper;
  });
  // Read before the start; otherwise a quick hand-off could already be included and the wait below
  // would miss it.
  const std::uint64_t generation = waiters->generation();
  auto running = start();
  ASSERT_TRUE(test::eventually([&] { return waiters->generation() == generation + 1; }));
  const auto first = updates.lastUpdate();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gitVersion, "git-v23.253.4");
  EXPECT_EQ(first->displayVersion, "v23.253.4");
  EXPECT_EQ(first->jwtFile.parent_path(), downloadFolder());
  EXPECT_EQ(first->updateFile.parent_path(), downloadFolder());
  EXPECT_EQ(contentOf(first->updateFile), installer);
  // The stored feed is the reply as served, including the newline that offer() puts after the
  // token.
  EXPECT_EQ(contentOf(first->jwtFile), offeredFeed);
  struct stat info {};
  ASSERT_EQ(::stat(first->updateFile.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode. What remains must give access to the owner
  // alone, for the installer and for its folder.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(downloadFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The running version is still 23.253.3, so the same offer counts as higher again and a second
  // pass repeats the download under new names.
  ASSERT_TRUE(test::eventually([&] { return waiters->generation() == generation + 2; }));
  running->stop();
  const auto second = updates.lastUpdate();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->gitVersion, first->gitVersion);
  EXPECT_NE(second->jwtFile, first->jwtFile);
  EXPECT_NE(second->updateFile, first->updateFile);
  // The files handed over earlier are never moved or removed by a later pass.
  EXPECT_EQ(contentOf(first->updateFile), installer);
  EXPECT_EQ(contentOf(second->updateFile), installer);
  // Two passes with a feed and an installer each.
  EXPECT_EQ(downloads().size(), 4u);
}

TEST_F(AutoupdateRunTest, ARefusedPassHandsNothingOverAndTheNextPassRunsNormally) {
  const std::string installer = installerBytes(256 * 1024);
  // Has a key pair of its own, while the configuration holds the public key of the fixture's
  // signer. The claims signed with it below are otherwise acceptable, so only the signature can
  // fail.
  testing::UpdateFeedSigner otherKey;
  // Each break comes on top of a good offer. failNext spoils a single reply, the other breaks
  // replace the offer. The last column tells how far the pass gets: a bad feed is refused before
  // the installer is requested, while a 404 page in the installer's place is downloaded and fails
  // on its digest. The 404 feed page contains no dot, hence "1 parts"; 8 MiB of feed exceed the
  // limit of 1048576 bytes.
  const struct {
    const char* name;
    std::function<void()> breakFirstPass;
    std::string failure;
    bool installerRequested;
  } cases[] = {
      {"digest mismatch",
       [&] {
         offer("v23.253.4", installer, [](nlohmann::json& claims) {
           claims["macOsFileSHA256"] = test::sha256Hex("something else");
         });
       },
       "The installer's SHA-256 digest differs from macOsFileSHA256 " +
           test::sha256Hex("something else"),
       true},
      {"digest text that is no digest",
       [&] {
         offer("v23.253.4", installer,
               [](nlohmann::json& claims) { claims["macOsFileSHA256"] = "not hex"; });
       },
       "The installer's SHA-256 digest differs from macOsFileSHA256 not hex", true},
      {"truncated installer",
       [&] { server.failNext(test::kInstallerPath, Fault::truncated(100 * 1024)); },
       "The network connection was lost", true},
      {"installer 404",
       [&] { server.failNext(test::kInstallerPath, Fault::withStatus(404, "<html>404</html>")); },
       "The installer's SHA-256 digest differs from macOsFileSHA256 " + test::sha256Hex(installer),
       true},
      {"feed 404",
       [&] { server.failNext(test::kFeedPath, Fault::withStatus(404, "<html>Not Found</html>")); },
       "Malformed JWT: 1 parts separated by \".\" instead of 3", false},
      {"feed far longer than a token",
       [&] { server.reply(test::kFeedPath, FakeReply::xml(std::string(8 << 20, 'a'))); },
       "The request failed (the reply is larger than 1048576 bytes)", false},
      {"signed by another key",
       [&] {
         server.reply(
             test::kFeedPath,
             FakeReply::xml(otherKey.token(claims("v23.253.4", test::sha256Hex(installer)))));
       },
       "JWT signature verification failed", false},
  };
  serverVersion("23.253.3");
  // A recognizable earlier hand-off, to show that a refused pass neither replaces nor clears what
  // the holder has.
  const NewAutoUpdate earlier{"/nowhere/feed", "/nowhere/installer", "git-earlier", "23.253.1"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    updates.setLastUpdate(earlier);
    offer("v23.253.4", installer);
    c.breakFirstPass();
    const std::size_t installerRequests = server.requestCount(test::kInstallerPath);
    const std::uint64_t generation = waiters->generation();
    // The interval of 500 ms is the time for the checks below and for the good offer, which must
    // be in place before the second pass loads the feed.
    auto running = start(configuration(50ms, 500ms));
    ASSERT_TRUE(logged(kFailed));
    EXPECT_EQ(log.linesStartingWith(kFailed)[0].substr(0, kFailed.size() + c.failure.size()),
              kFailed + c.failure);
    EXPECT_EQ(updates.lastUpdate(), earlier);
    EXPECT_EQ(waiters->generation(), generation);
    // Checked without waiting: the pass has removed its files by the time it logs the failure.
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(server.requestCount(test::kInstallerPath) > installerRequests, c.installerRequested);
    // The next pass starts from scratch.
    offer("v23.253.4", installer);
    ASSERT_TRUE(test::eventually([&] { return waiters->generation() == generation + 1; }));
    running->stop();
    EXPECT_EQ(updates.lastUpdate()->gitVersion, "git-v23.253.4");
    // Counts over both passes, so the second one must not have failed.
    EXPECT_EQ(log.count(kFailed), 1u);
    // The files handed over would otherwise stay and break the next case's check for an empty
    // folder.
    for (const auto& file : downloads()) std::filesystem::remove(file);
  }
}

TEST_F(AutoupdateRunTest, CancellingDuringAHangingDownloadEndsTheLoopWithoutAPartialFile) {
  serverVersion("23.253.3");
  offer("v23.253.4", installerBytes(1 << 20));
  server.failNext(test::kInstallerPath, Fault::stalled(64 * 1024));
  auto running = start();
  // Waits until the download really hangs: the feed file and an installer cut at 65536 of its
  // 1048576 bytes. The names do not tell which comes first in the sorted list, so either may be
  // the partial one.
  ASSERT_TRUE(test::eventually([&] {
    auto files = downloads();
    return files.size() == 2 && (std::filesystem::file_size(files[0]) == 64 * 1024 ||
                                 std::filesystem::file_size(files[1]) == 64 * 1024);
  }));
  const std::string ended = running->stop();
  EXPECT_NE(ended.find("Operation canceled"), std::string::npos) << ended;
  // The cancelled download is logged as a failed pass, and then the loop ends with the
  // cancellation instead of waiting for the next interval.
  ASSERT_EQ(log.count(kFailed), 1u);
  EXPECT_EQ(log.linesStartingWith(kFailed)[0].rfind(kFailed + "The request was cancelled", 0), 0u);
  // The feed file, though complete, must go as well as the partial installer.
  EXPECT_TRUE(downloads().empty());
  EXPECT_FALSE(updates.lastUpdate());
  server.releaseHangs();
}

}  // namespace
}  // namespace vx
