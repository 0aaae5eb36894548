/*
 * Runs the built backend as a child process and calls it over its Unix socket with the generated
 * client, while a fake account server plays the remote side. SetUp brings one domain as far as a
 * logged-in session, so each test begins with a backend ready for sharing calls. The tests then
 * compare three views of the same call: the reply the client gets, the requests the fake server
 * recorded and the text of the backend's log files. Since the backend is another process, its log
 * and the request counts are polled where they may lag behind the reply.
 */
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/SharingReplies.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;
constexpr const char* sharePath = "/core/getshareforid";

using test::setting;

// The built backend on a temporary container that trusts the test authority,
// with one domain of an account on the fake server, added, set up and started
// on the socket (logging at debug level), and the generated client.
class StelvoSharingEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(container_);
    auto environment = test::backendEnvironment(container_);
    environment.push_back("CORVEXA_EXTRA_CA_FILE=" + FakeVaultrixServer::caFile());
    backend_ = std::make_unique<test::BackendChild>(
        backendExecutable,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location_.string()},
        environment);
    // The location file is read only after this line has appeared, because the backend itself
    // writes the socket's path there during startup.
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
    stub_ = Stelvo::NewStub(grpc::CreateChannel("unix:" + test::readWholeFile(location_),
                                                grpc::InsecureChannelCredentials()));
    ASSERT_TRUE(stub_->AddDomain(context().get(), EmptyParams(), &domain_).ok());
    SetSettingsParams settings;
    *settings.mutable_domain() = domain_;
    // These have to be stored before Start, which logs in with them. The debug level also makes
    // the log search for passwords cover the more detailed lines.
    for (const auto& s :
         {setting(Setting::PROFILENAME, "alice"), setting(Setting::SERVERURL, server_.baseURL()),
          setting(Setting::PASSWORD, "Login-pw-1"), setting(Setting::LOG_LEVEL, "debug")}) {
      *settings.add_settings() = s;
    }
    EmptyResult done;
    ASSERT_TRUE(stub_->SetSettings(context().get(), settings, &done).ok());
    StartParams start;
    *start.mutable_domain() = domain_;
    StartResult started;
    ASSERT_TRUE(stub_->Start(context().get(), start, &started).ok());
    // A call can succeed at the gRPC level and still report a failed start in its reply, so both
    // are checked.
    ASSERT_EQ(started.status(), OK) << started.message();
    ASSERT_EQ(account_.session(), "s1") << "the login opened the session the calls carry";
    account_.sessionReply(sharePath, FakeReply::xml(testing::shareReply()));
  }

  // A ClientContext serves a single call and cannot be copied or moved, hence a new one on the
  // heap each time. The temporary pointer in context().get() lives until the end of the full
  // expression, which covers a blocking call. The deadline turns a stuck backend into a failed
  // test instead of an endless wait.
  std::unique_ptr<grpc::ClientContext> context(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto made = std::make_unique<grpc::ClientContext>();
    made->set_deadline(std::chrono::system_clock::now() + timeout);
    return made;
  }
  grpc::Status getShareForId(GetShareForIdResult* reply,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    GetShareForIdParams request;
    *request.mutable_domain() = domain_;
    request.set_shareid("S");
    return stub_->GetShareForId(context(timeout).get(), request, reply);
  }
  // Serves as a sign of life: it needs no domain and passes only if the backend answers within the
  // deadline with the version it was sent.
  bool answersVersion() {
    VersionParams request;
    request.set_version(1);
    VersionResult reply;
    return stub_->Version(context().get(), request, &reply).ok() && reply.version() == 1;
  }
  // Every log file of the backend, read now.
  std::string logText() const { return test::backendLogText(container_); }
  bool logShows(const std::string& text) const {
    return test::eventually([&] { return logText().find(text) != std::string::npos; });
  }

  // Members are destroyed in reverse order, so the client and the backend process go before the
  // folder and the fake server they use. account_, container_ and location_ are also built from
  // members declared above them.
  FakeVaultrixServer server_;
  FakeVaultrixAccount account_{server_};
  test::TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  const std::filesystem::path location_ = folder_.path() / "socket-location";
  Domain domain_;
  std::unique_ptr<test::BackendChild> backend_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

TEST_F(StelvoSharingEndToEndTest, AShareReadAndAMissingDomainThroughTheBackend) {
  GetShareForIdResult reply;
  ASSERT_TRUE(getShareForId(&reply).ok());
  ASSERT_EQ(reply.share_size(), 1);
  // The id in the reply is the fake server's own text, not the "S" that was asked for; the form
  // value below shows that "S" was sent.
  EXPECT_EQ(reply.share(0).shareid(), "shareid value");
  EXPECT_EQ(reply.meta().message(), "done");
  const auto sent = server_.requestsTo(sharePath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("shareid"), "S");

  GetShareForIdParams noDomain;
  const grpc::Status status = stub_->GetShareForId(context().get(), noDomain, &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not specified");
  EXPECT_TRUE(logShows("getShareForId failed: Domain not specified"));
  // Still the one request from the first call: the missing domain is refused before anything goes
  // to the server.
  EXPECT_EQ(server_.requestCount(sharePath), 1u);
}

TEST_F(StelvoSharingEndToEndTest, ReturnedPasswordsReachTheClientAndNeverTheLogFile) {
  const std::string password = "Share-pw-42";
  const std::string reply = "<commands><command><type>t</type><result>1</result><message>" +
                            password + "</message></command></commands>";
  // Both routes return the same password, so one search of the log covers both calls.
  account_.sessionReply("/core/getsharepassword", FakeReply::xml(reply));
  account_.sessionReply("/core/getrandompassword", FakeReply::xml(reply));
  GetSharePasswordParams shareRequest;
  *shareRequest.mutable_domain() = domain_;
  shareRequest.set_shareid("S");
  GetSharePasswordResult shareReply;
  ASSERT_TRUE(stub_->GetSharePassword(context().get(), shareRequest, &shareReply).ok());
  EXPECT_EQ(shareReply.result().message(), password);
  GetRandomPasswordParams randomRequest;
  *randomRequest.mutable_domain() = domain_;
  GetRandomPasswordResult randomReply;
  ASSERT_TRUE(stub_->GetRandomPassword(context().get(), randomRequest, &randomReply).ok());
  EXPECT_EQ(randomReply.result().message(), password);

  // A failure after both is the last line they could have come before.
  GetShareForIdResult ignored;
  GetShareForIdParams noDomain;
  EXPECT_FALSE(stub_->GetShareForId(context().get(), noDomain, &ignored).ok());
  ASSERT_TRUE(logShows("getShareForId failed: Domain not specified"));
  const std::string text = logText();
  EXPECT_EQ(text.find(password), std::string::npos);
  EXPECT_EQ(text.find("Login-pw-1"), std::string::npos);
}

TEST_F(StelvoSharingEndToEndTest, HeldCallsRunAtOnceAndAClientThatGivesUpLeavesItsCallRunning) {
  server_.failNext(sharePath, Fault::hang(), 5);
  std::vector<std::future<grpc::Status>> held;
  for (int i = 0; i < 5; ++i) {
    // The async policy gives each call its own thread at once; a deferred call would not start
    // until get(), and the five would never be in flight together.
    held.push_back(std::async(std::launch::async, [this] {
      GetShareForIdResult reply;
      return getShareForId(&reply);
    }));
  }
  // Reached only if the backend sends the five requests side by side; handled one after another,
  // the first would hold up the rest.
  EXPECT_TRUE(server_.waitForInFlight(sharePath, 5));
  EXPECT_TRUE(answersVersion());
  // Has to come before the get() calls below, as the held calls could otherwise end only at their
  // ten-second deadline.
  server_.releaseHangs();
  for (auto& call : held) EXPECT_TRUE(call.get().ok());

  // The answer takes 1 s while the client waits 100 ms, so the client's call is over well before
  // the backend has its answer.
  server_.failNext(sharePath, Fault::slow(std::chrono::seconds(1)));
  GetShareForIdResult reply;
  EXPECT_EQ(getShareForId(&reply, std::chrono::milliseconds(100)).error_code(),
            grpc::StatusCode::DEADLINE_EXCEEDED);
  EXPECT_TRUE(answersVersion());
  // The backend reads the delayed answer and logs it.
  EXPECT_TRUE(test::eventually([&] { return server_.requestCount(sharePath) == 6; }));
  EXPECT_TRUE(logShows("getShareForId S: "));
  EXPECT_TRUE(getShareForId(&reply).ok());
  EXPECT_TRUE(backend_->running());
}

}  // namespace
}  // namespace vx
