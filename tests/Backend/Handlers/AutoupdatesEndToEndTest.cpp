#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/url/parse.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/Utilities/Constants.h"
#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/SeededMountedDomain.h"
#include "tests/fixtures/UpdateFeedSigner.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;
using testing::UpdateFeedSigner;

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;
constexpr const char* feedPath = "/VXD/macos/update_stable.jwt";
constexpr const char* installerPath = "/VXD/macos/Quorle-next.pkg";
constexpr const char* noStatusLine =
    "Autoupdate check failed with: Not running because systemstatus is not available";
constexpr const char* handOffLine = "Autoupdate: Installing update via ESClient...";
constexpr const char* forgedFeedLine =
    "Autoupdate check failed with: JWT signature verification failed";
constexpr const char* failedSendLine = "Error sending autoupdate: ";

// What the backend has logged so far, all its log files together.
std::string loggedText(const std::filesystem::path& container) {
  std::string text;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(container / "Logs", error)) {
    if (entry.path().extension() != ".log") continue;
    std::ifstream file(entry.path());
    std::ostringstream contents;
    contents << file.rdbuf();
    text += contents.str();
  }
  return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A version above the one this build runs.
std::string versionAboveTheBuilds() {
  return std::to_string(std::stoll(Constants::bundleShortVersion()) + 1) + ".0.0";
}

// The file a "file://" URL names, or none when the text is no such URL.
std::optional<std::filesystem::path> fileOfURL(const std::string& text) {
  auto url = boost::urls::parse_uri(text);
  if (!url || url->scheme() != "file" || !url->host().empty()) return std::nullopt;
  return std::filesystem::path(std::string(url->path()));
}

// A backend on a container of its own (with a space in its path, which the
// file URLs handed over must encode) whose updater asks `updateHost`. With a domain
// server the container holds a mounted domain of that server, whose status
// gives the updater its server version.
struct BackendSetup {
  const FakeVaultrixServer& updateHost;
  std::vector<std::string> arguments;
  std::string checkDelays;
  const FakeVaultrixServer* domainServer = nullptr;
  std::string signingKeyPem;
};

class UpdatingBackend {
 public:
  explicit UpdatingBackend(const BackendSetup& setup)
      : container_(folder_.path() / "the container") {
    std::filesystem::create_directories(container_ / "Preferences");
    if (setup.domainServer != nullptr) {
      test::seedMountedDomain(container_, {.serverURL = setup.domainServer->baseURL()});
    }
    auto environment = test::backendEnvironment(container_);
    environment.push_back("CORVEXA_EXTRA_CA_FILE=" + FakeVaultrixServer::caFile());
    environment.push_back("CORVEXA_BACKGROUND_WAITS=180,60,300,0.1");
    environment.push_back("CORVEXA_UPDATE_HOST=127.0.0.1:" +
                          std::to_string(setup.updateHost.port()));
    environment.push_back("CORVEXA_UPDATE_CHECK_DELAYS=" + setup.checkDelays);
    if (!setup.signingKeyPem.empty()) {
      const auto keyFile = folder_.path() / "update-signing-key.pem";
      std::ofstream(keyFile) << setup.signingKeyPem;
      std::filesystem::permissions(
          keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      environment.push_back("CORVEXA_UPDATE_SIGNING_KEY_FILE=" + keyFile.string());
    }
    auto arguments = setup.arguments;
    arguments.insert(arguments.end(), {"--socket-location-out", location_.string()});
    child_ = std::make_unique<test::BackendChild>(backendExecutable, std::move(arguments),
                                                  std::move(environment));
  }

  bool started() {
    if (!child_->waitForLine("--startup finished--")) return false;
    stub_ = Stelvo::NewStub(grpc::CreateChannel("unix:" + test::readWholeFile(location_),
                                                grpc::InsecureChannelCredentials()));
    return true;
  }
  test::BackendChild& child() { return *child_; }
  Stelvo::Stub& stub() { return *stub_; }
  const std::filesystem::path& container() const { return container_; }
  std::string logged() const { return loggedText(container_); }
  std::size_t loggedCount(const std::string& part) const { return occurrences(logged(), part); }

 private:
  test::TemporaryFolder folder_;
  std::filesystem::path container_;
  std::filesystem::path location_ = folder_.path() / "socket-location";
  std::unique_ptr<test::BackendChild> child_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

// One GetAutoupdates subscription whose messages a thread of its own reads as
// they come.
class Subscriber {
 public:
  explicit Subscriber(Stelvo::Stub& stub)
      : stream_(
            [&](grpc::ClientContext& context) {
              return stub.GetAutoupdates(&context, GetAutoupdatesParams());
            },
            std::chrono::seconds(60)),
        reader_([this] {
          while (auto message = stream_.next()) {
            std::lock_guard lock(mutex_);
            received_.push_back(*message);
          }
        }) {}
  ~Subscriber() { leave(); }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  std::vector<SingleAutoUpdate> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool hasReceived(std::size_t count) const {
    return test::eventually([&] { return received().size() >= count; });
  }
  // The client goes away; the backend learns of it only when it next sends.
  grpc::Status leave() {
    stream_.cancel();
    if (reader_.joinable()) reader_.join();
    return stream_.finish();
  }

 private:
  test::ClientStream<SingleAutoUpdate> stream_;
  mutable std::mutex mutex_;
  std::vector<SingleAutoUpdate> received_;
  std::thread reader_;
};

// The update host's script: one feed per pass in order, the last repeated,
// and the installer they offer. Every feed request is held until the test
// lets its pass go on, so the test knows which pass it is in.
class UpdateHostScript {
 public:
  UpdateHostScript(FakeVaultrixServer& host, std::vector<std::string> feeds, std::string installer)
      : host_(host), feeds_(std::move(feeds)) {
    host_.failNext(feedPath, Fault::hang(), 1000);
    host_.on(feedPath, [this](const testing::RecordedRequest&) {
      const std::size_t pass = std::min(served_++, feeds_.size() - 1);
      FakeReply reply;
      reply.body = feeds_[pass];
      reply.contentType = "application/octet-stream";
      return reply;
    });
    FakeReply reply;
    reply.body = std::move(installer);
    reply.contentType = "application/octet-stream";
    host_.reply(installerPath, reply);
  }

  // Whether pass `pass` (counted from 1 among the passes that ask for the
  // feed) has asked and is held.
  bool passHeld(std::size_t pass) {
    return test::eventually([&] { return host_.requestCount(feedPath) >= pass; }) &&
           host_.waitForInFlight(feedPath, 1);
  }
  // Lets pass `pass` go on once it has asked.
  bool releasePass(std::size_t pass) {
    if (!passHeld(pass)) return false;
    host_.releaseOneHang();
    return true;
  }
  std::size_t installerDownloads() const { return host_.requestCount(installerPath); }

 private:
  FakeVaultrixServer& host_;
  std::vector<std::string> feeds_;
  std::atomic<std::size_t> served_{0};
};

class AutoupdatesEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    domainServer_.reply("/core/getrmccommands", FakeReply::xml("<xml></xml>"));
    account_.systemStatus("23.253.3", "4", "Alice");
  }

  // A feed of the next version for this server; `pass` tells the feeds of
  // one git version apart.
  std::string feed(const UpdateFeedSigner& signer, const std::string& gitVersion, int pass) const {
    const nlohmann::json claims{{"iss", "Corvexa"},
                                {"iat", 1700000000 + pass},
                                {"exp", 1900000000},
                                {"macOsFileURL", updateHost_.baseURL() + installerPath},
                                {"gitVersion", gitVersion},
                                {"displayVersion", "v" + versionAboveTheBuilds()},
                                {"macOsFileSHA256", installerDigest_},
                                {"supportedServerVersions", {"<23.1", ">= 23.253 , <24"}}};
    return signer.token(claims);
  }

  // The message hands over the feed and the installer of one pass as files of
  // the container's download folder, and names the result file as a path.
  void expectHandOff(const SingleAutoUpdate& message, const std::string& feedOfThePass,
                     const std::filesystem::path& container) const {
    const auto downloads = container / "UpdateDownloads";
    EXPECT_NE(message.jwtfile().find("the%20container"), std::string::npos) << message.jwtfile();
    const auto jwtFile = fileOfURL(message.jwtfile());
    const auto updateFile = fileOfURL(message.updatefile());
    ASSERT_TRUE(jwtFile && updateFile) << message.jwtfile() << " " << message.updatefile();
    EXPECT_EQ(jwtFile->parent_path(), downloads);
    EXPECT_EQ(updateFile->parent_path(), downloads);
    EXPECT_EQ(test::readWholeFile(*jwtFile), feedOfThePass);
    EXPECT_EQ(test::readWholeFile(*updateFile), installer_);
    EXPECT_EQ(message.resultjsonfile(), (container / "autoupdateResult.json").string());
  }

  FakeVaultrixServer domainServer_;
  FakeVaultrixAccount account_{domainServer_};
  FakeVaultrixServer updateHost_;
  UpdateFeedSigner signer_;
  const std::string installer_ = std::string(256 * 1024, 'q') + "installer end";
  const std::string installerDigest_ = UpdateFeedSigner::sha256Hex(installer_);
};

// The backend as the ES client meets it: each stream gets each git version
// once, the newest files go to a new subscriber at once, a forged feed sends
// nothing, and a client that left is found out by the next send alone.
TEST_F(AutoupdatesEndToEndTest, EachStreamGetsEachNewGitVersionOnceWithTheFilesOfItsPass) {
  UpdateFeedSigner otherKey;
  const std::vector<std::string> feeds{feed(signer_, "git-a", 1),  feed(signer_, "git-a", 2),
                                       feed(signer_, "git-a", 3),  feed(signer_, "git-b", 4),
                                       feed(otherKey, "git-c", 5), feed(signer_, "git-d", 6)};
  UpdateHostScript host(updateHost_, feeds, installer_);
  UpdatingBackend backend({updateHost_, {}, "1,0.2", &domainServer_, signer_.publicKeyPem()});
  ASSERT_TRUE(backend.started()) << backend.child().standardError();

  Subscriber first(backend.stub());
  ASSERT_TRUE(host.passHeld(1)) << backend.logged();
  EXPECT_TRUE(first.received().empty()) << "sent before the first pass";
  ASSERT_TRUE(host.releasePass(1));
  ASSERT_TRUE(first.hasReceived(1)) << backend.logged();
  expectHandOff(first.received()[0], feeds[0], backend.container());

  // Two more passes of the same git version download again and send nothing.
  ASSERT_TRUE(host.releasePass(2));
  ASSERT_TRUE(host.releasePass(3));
  ASSERT_TRUE(test::eventually([&] { return backend.loggedCount(handOffLine) == 3; }))
      << backend.logged();
  EXPECT_EQ(host.installerDownloads(), 3u);

  // Once the next pass asks, the third has stored its update.
  ASSERT_TRUE(host.passHeld(4));
  Subscriber second(backend.stub());
  Subscriber leaving(backend.stub());
  ASSERT_TRUE(second.hasReceived(1));
  ASSERT_TRUE(leaving.hasReceived(1));
  expectHandOff(second.received()[0], feeds[2], backend.container());

  ASSERT_TRUE(host.releasePass(4));
  ASSERT_TRUE(first.hasReceived(2) && second.hasReceived(2) && leaving.hasReceived(2))
      << backend.logged();
  EXPECT_EQ(leaving.leave().error_code(), grpc::StatusCode::CANCELLED);

  ASSERT_TRUE(host.releasePass(5));
  ASSERT_TRUE(test::eventually([&] { return backend.loggedCount(forgedFeedLine) == 1; }))
      << backend.logged();
  EXPECT_EQ(host.installerDownloads(), 4u) << "a forged feed fetched its installer";
  EXPECT_EQ(backend.loggedCount(failedSendLine), 0u);

  ASSERT_TRUE(host.releasePass(6));
  ASSERT_TRUE(first.hasReceived(3) && second.hasReceived(3)) << backend.logged();
  EXPECT_TRUE(test::eventually([&] { return backend.loggedCount(failedSendLine) == 1; }))
      << backend.logged();

  // Every message was the next git version of its stream: nothing in between.
  const auto firstReceived = first.received();
  const auto secondReceived = second.received();
  ASSERT_EQ(firstReceived.size(), 3u);
  ASSERT_EQ(secondReceived.size(), 3u);
  ASSERT_EQ(leaving.received().size(), 2u);
  expectHandOff(firstReceived[1], feeds[3], backend.container());
  expectHandOff(secondReceived[1], feeds[3], backend.container());
  expectHandOff(leaving.received()[1], feeds[3], backend.container());
  expectHandOff(firstReceived[2], feeds[5], backend.container());
  expectHandOff(secondReceived[2], feeds[5], backend.container());
}

// The orderly stop in the middle of a pass, its feed down and its installer
// half so, ends the process at once with status 0 and leaves neither file of
// the pass in the download folder, where nothing would remove them for days.
TEST_F(AutoupdatesEndToEndTest, AStopDuringTheInstallersDownloadLeavesNoFileOfThePass) {
  FakeReply offer;
  offer.body = feed(signer_, "git-a", 1);
  offer.contentType = "application/octet-stream";
  updateHost_.reply(feedPath, offer);
  FakeReply installer;
  installer.body = installer_;
  installer.contentType = "application/octet-stream";
  updateHost_.reply(installerPath, installer);
  constexpr std::size_t sentBytes = 64 * 1024;
  updateHost_.failNext(installerPath, Fault::stalled(sentBytes));
  UpdatingBackend backend({updateHost_, {}, "1,0.2", &domainServer_, signer_.publicKeyPem()});
  ASSERT_TRUE(backend.started()) << backend.child().standardError();
  const auto downloads = backend.container() / "UpdateDownloads";
  auto files = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(downloads, error)) {
      found.push_back(entry.path());
    }
    return found;
  };
  ASSERT_TRUE(test::eventually([&] {
    const auto found = files();
    return found.size() == 2 && (std::filesystem::file_size(found[0]) == sentBytes ||
                                 std::filesystem::file_size(found[1]) == sentBytes);
  })) << backend.logged();

  backend.child().sendSignal(SIGTERM);
  EXPECT_EQ(backend.child().waitForExit(), 0) << backend.child().standardError();
  EXPECT_EQ(files(), std::vector<std::filesystem::path>()) << backend.logged();
  EXPECT_EQ(backend.loggedCount(handOffLine), 0u);
  updateHost_.releaseHangs();
}

// In test mode the updater does not run, though a mounted domain's server has
// answered. A backend outside test mode without a system status skips every
// pass before any request, and shows how long the other had for checks it
// never made.
TEST_F(AutoupdatesEndToEndTest, NoFeedRequestInTestModeNorWithoutASystemStatus) {
  UpdatingBackend testMode(
      {updateHost_, {"--test-mode", "true"}, "0.1,0.1", &domainServer_, signer_.publicKeyPem()});
  ASSERT_TRUE(testMode.started()) << testMode.child().standardError();
  UpdatingBackend normal({updateHost_, {}, "0.1,0.1"});
  ASSERT_TRUE(normal.started()) << normal.child().standardError();

  EXPECT_TRUE(test::eventually([&] { return testMode.loggedCount("Got system status") == 1; }))
      << testMode.logged();
  EXPECT_TRUE(test::eventually([&] { return normal.loggedCount(noStatusLine) >= 2; }))
      << normal.logged();
  EXPECT_EQ(testMode.logged().find("Autoupdate"), std::string::npos) << testMode.logged();
  EXPECT_TRUE(updateHost_.requestsTo(feedPath).empty());
}

}  // namespace
}  // namespace vx
