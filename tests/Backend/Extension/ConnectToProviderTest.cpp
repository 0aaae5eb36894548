#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Extension/ConnectToProvider.h"
#include "Backend/Extension/ProviderCallError.h"
#include "Backend/Extension/ProviderLinkError.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/fixtures/FakeRpcProviderServer.h"

namespace vx {
namespace {

using Methods = std::vector<std::string>;

// What an operation failed with: the error's type and text, and the status of
// a failed call.
struct Failure {
  std::string kind;
  std::string text;
  std::optional<grpc::Status> status;
};

template <class Body>
Failure failureOf(Body body) {
  try {
    body();
  } catch (const ProviderCallError& error) {
    return {"call", error.what(), error.status()};
  } catch (const ProviderLinkError& error) {
    return {"link", error.what(), std::nullopt};
  } catch (const std::exception& error) {
    return {"other", error.what(), std::nullopt};
  }
  return {"none", "", std::nullopt};
}

class ConnectToProviderTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    ServerEventLoopGroup::start();
    domain_ = addDomain("B#1-1", false);
  }

  std::string providerSocket() const { return (container_ / "provider-1").string(); }
  void storeSocket(const std::string& path) {
    run(Service::saveSettings(domain_, {setting(Setting::SOCKET, path)}));
  }
  std::shared_ptr<RpcProviderClient> connect() { return run(connectToProvider(domain_)); }
  std::size_t linkLogLines() const {
    return log_.count("Connected to ") + log_.count("Wrong version") +
           log_.count("Failed to connect to ");
  }

  Domain domain_;
};

PinParams pinOf(const std::string& identifier) {
  PinParams request;
  request.set_pin(true);
  request.add_identifier(identifier);
  return request;
}

// A mounted domain's SOCKET is the slot after "#" in its container.
TEST_F(ConnectToProviderTest, HandshakesWithVersionOneThenServesTheOperationsCalls) {
  registry_->addDomain({"B#1-1", "ann@vx.example"});
  const std::string mountedSocket = (container_ / "1-1").string();
  testing::FakeRpcProviderServer provider(mountedSocket);
  ProviderFileInfoResult info;
  info.set_directlinksset(true);
  info.set_etag("e1");
  provider.answerFileInfo("/Projects/a.txt", info);
  provider.failPin("busy-item", grpc::Status(grpc::StatusCode::ABORTED, "Pin in progress"));

  const auto client = connect();
  EXPECT_EQ(provider.methods(), Methods{"Version"});
  EXPECT_EQ(provider.calls()[0].requestAs<ProviderVersionParams>().version(), 1);
  EXPECT_EQ(log_.linesStartingWith("Connected to "),
            std::vector<std::string>{"Connected to " + mountedSocket});

  ProviderFileInfoParams request;
  request.set_path("/Projects/a.txt");
  const auto reply = run(client->fileInfo(request));
  EXPECT_TRUE(reply.directlinksset());
  EXPECT_EQ(reply.etag(), "e1");
  const auto failure = failureOf([&] { run(client->pin(pinOf("busy-item"))); });
  EXPECT_EQ(failure.kind, "call");
  ASSERT_TRUE(failure.status.has_value());
  EXPECT_EQ(failure.status->error_code(), grpc::StatusCode::ABORTED);
  EXPECT_EQ(failure.status->error_message(), "Pin in progress");
  EXPECT_EQ(failure.text, "ABORTED (10): Pin in progress");

  EXPECT_EQ(provider.methods(), (Methods{"Version", "FileInfo", "Pin"}));
  EXPECT_EQ(provider.calls()[1].requestAs<ProviderFileInfoParams>().path(), "/Projects/a.txt");
}

TEST_F(ConnectToProviderTest, EveryOperationMakesItsOwnHandshake) {
  testing::FakeRpcProviderServer provider(providerSocket());
  provider.answerFileInfo("/a", ProviderFileInfoResult());
  storeSocket(providerSocket());
  ProviderFileInfoParams request;
  request.set_path("/a");
  for (int operation = 0; operation < 2; ++operation) {
    const auto client = connect();
    run(client->fileInfo(request));
  }
  EXPECT_EQ(provider.methods(), (Methods{"Version", "FileInfo", "Version", "FileInfo"}));

  // Two at the same time: both handshakes are in the extension together.
  provider.holdCalls("Version");
  auto first = boost::asio::co_spawn(platform::poolExecutor(), connectToProvider(domain_),
                                     boost::asio::use_future);
  auto second = boost::asio::co_spawn(platform::poolExecutor(), connectToProvider(domain_),
                                      boost::asio::use_future);
  EXPECT_TRUE(provider.waitForHeldCalls(2));
  provider.releaseHeldCalls();
  EXPECT_NE(first.get(), nullptr);
  EXPECT_NE(second.get(), nullptr);
  EXPECT_EQ(provider.methods().size(), 6u);
}

TEST_F(ConnectToProviderTest, AnotherVersionGivesTheWarningAndNoCall) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  for (const std::int32_t version : {2, 0}) {
    log_.clear();
    provider.answerVersion(version);
    const auto failure = failureOf([&] { connect(); });
    EXPECT_EQ(failure.kind, "link") << version;
    EXPECT_EQ(failure.text, "Wrong version") << version;
    EXPECT_EQ(log_.linesStartingWith("Wrong version"),
              std::vector<std::string>{"Wrong version when connecting to " + providerSocket()});
    EXPECT_EQ(log_.count("Connected to "), 0u);
  }
  EXPECT_EQ(provider.methods(), (Methods{"Version", "Version"}));
}

TEST_F(ConnectToProviderTest, AFailedHandshakeIsLoggedWithThePathAndHandedOn) {
  const std::string nothingListening = (container_ / "no-provider").string();
  const struct {
    const char* label;
    std::string socket;
    std::optional<grpc::Status> versionFailure;
    grpc::StatusCode code;
  } cases[] = {
      {"the extension refuses", providerSocket(),
       grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not for you"),
       grpc::StatusCode::PERMISSION_DENIED},
      {"nothing listening", nothingListening, std::nullopt, grpc::StatusCode::UNAVAILABLE},
      // An empty path is no refusal of the backend's own: the connection
      // attempt to it fails.
      {"empty socket path", "", std::nullopt, grpc::StatusCode::UNAVAILABLE},
  };
  testing::FakeRpcProviderServer provider(providerSocket());
  for (const auto& [label, socket, versionFailure, code] : cases) {
    log_.clear();
    if (versionFailure) provider.failVersion(*versionFailure);
    storeSocket(socket);
    const auto failure = failureOf([&] { connect(); });
    EXPECT_EQ(failure.kind, "call") << label;
    ASSERT_TRUE(failure.status.has_value()) << label;
    EXPECT_EQ(failure.status->error_code(), code) << label;
    EXPECT_EQ(log_.linesStartingWith("Failed to connect to "),
              std::vector<std::string>{"Failed to connect to " + socket + ": " + failure.text})
        << label;
  }
  EXPECT_EQ(provider.methods(), Methods{"Version"});
  EXPECT_EQ(log_.count("Connected to "), 0u);
}

// A '%' in the extension's socket path is a character of the path, not an
// escape: the handshake reaches the extension at that very path, not another
// one listening where the escape decodes to.
TEST_F(ConnectToProviderTest, APercentSignInTheSocketPathIsTakenAsItStands) {
  std::filesystem::create_directories(container_ / "p%41");
  std::filesystem::create_directories(container_ / "pA");
  testing::FakeRpcProviderServer provider((container_ / "p%41" / "provider").string());
  testing::FakeRpcProviderServer decoded((container_ / "pA" / "provider").string());
  decoded.answerVersion(2);
  storeSocket((container_ / "p%41" / "provider").string());

  EXPECT_EQ(failureOf([&] { connect(); }).kind, "none");
  EXPECT_EQ(provider.methods(), Methods{"Version"});
  EXPECT_TRUE(decoded.calls().empty());
}

TEST_F(ConnectToProviderTest, WithoutSocketOrEventLoopNothingIsAttempted) {
  testing::FakeRpcProviderServer provider(providerSocket());
  Domain unknown;
  unknown.set_id("x-coredata://nowhere/DbDomain/p404");

  EXPECT_EQ(failureOf([&] { connect(); }).text, "Provider unix domain socket not found");
  EXPECT_EQ(failureOf([&] { connect(); }).kind, "link");
  EXPECT_EQ(failureOf([&] { run(connectToProvider(unknown)); }).text,
            "Cannot unwrap domain object id");

  storeSocket(providerSocket());
  ServerEventLoopGroup::shutdownGracefully();
  const auto stopped = failureOf([&] { connect(); });
  ServerEventLoopGroup::start();
  EXPECT_EQ(stopped.kind, "link");
  EXPECT_EQ(stopped.text, "gRPC event loop group not started");

  EXPECT_TRUE(provider.calls().empty());
  EXPECT_EQ(linkLogLines(), 0u);
}

TEST_F(ConnectToProviderTest, CompletionsRunOnTheServerEventLoop) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  const auto client = connect();
  std::promise<std::thread::id> loopThread;
  boost::asio::post(*ServerEventLoopGroup::executor(),
                    [&] { loopThread.set_value(std::this_thread::get_id()); });
  std::promise<std::thread::id> completedOn;
  client->startPin(pinOf("item-1"), [&](const grpc::Status& status) {
    EXPECT_TRUE(status.ok());
    completedOn.set_value(std::this_thread::get_id());
  });
  EXPECT_EQ(completedOn.get_future().get(), loopThread.get_future().get());
}

TEST_F(ConnectToProviderTest, APinOutlivesItsClosedClientAndEndsWithTheExtensionsStatus) {
  testing::FakeRpcProviderServer provider(providerSocket());
  provider.failPin("item-2", grpc::Status(grpc::StatusCode::NOT_FOUND, "No such item"));
  storeSocket(providerSocket());
  auto client = connect();
  provider.holdCalls("Pin");
  std::promise<grpc::Status> observed;
  client->startPin(pinOf("item-1"));
  client->startPin(pinOf("item-2"),
                   [&](const grpc::Status& status) { observed.set_value(status); });
  client->close();
  client.reset();
  ASSERT_TRUE(provider.waitForHeldCalls(2));
  provider.releaseHeldCalls();
  const auto status = observed.get_future().get();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(status.error_message(), "No such item");
  EXPECT_EQ(provider.methods(), (Methods{"Version", "Pin", "Pin"}));
}

// The stop of the event loop does not wait for an extension that never
// answers: the calls it holds, awaited or not, end with a failure.
TEST_F(ConnectToProviderTest, TheEventLoopStopCancelsTheCallsTheExtensionHolds) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  auto client = connect();
  provider.holdCalls("Pin");
  std::promise<grpc::Status> started;
  client->startPin(pinOf("item-1"), [&](const grpc::Status& status) { started.set_value(status); });
  auto awaited = test::start(platform::poolExecutor(), client->pin(pinOf("item-2")));
  ASSERT_TRUE(provider.waitForHeldCalls(2));
  client->close();
  client.reset();

  auto stopped = std::async(std::launch::async, [] { ServerEventLoopGroup::shutdownGracefully(); });
  const bool stopEnded = test::readyWithin(stopped, test::kPatience);
  // A stop that still waits ends once the extension answers.
  provider.releaseHeldCalls();
  stopped.get();
  ServerEventLoopGroup::start();
  ASSERT_TRUE(stopEnded) << "the stop waited for the extension";

  const auto isGivenUp = [](const grpc::Status& status) {
    return status.error_code() == grpc::StatusCode::CANCELLED ||
           status.error_code() == grpc::StatusCode::UNAVAILABLE;
  };
  const grpc::Status startedStatus = started.get_future().get();
  EXPECT_TRUE(isGivenUp(startedStatus)) << startedStatus.error_code();
  const auto awaitedFailure = failureOf([&] { awaited.get(); });
  EXPECT_EQ(awaitedFailure.kind, "call") << awaitedFailure.text;
  ASSERT_TRUE(awaitedFailure.status.has_value());
  EXPECT_TRUE(isGivenUp(*awaitedFailure.status)) << awaitedFailure.text;
}

// Once the calls are given up (the process stop does so when the server's
// grace has passed), a call started later fails at once, also one that the
// extension would answer.
TEST_F(ConnectToProviderTest, ACallStartedAfterTheCallsWereGivenUpIsCancelled) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  const auto client = connect();
  ServerEventLoopGroup::giveUpCalls();
  const auto failure = failureOf([&] { run(client->pin(pinOf("item-1"))); });
  ServerEventLoopGroup::shutdownGracefully();
  ServerEventLoopGroup::start();
  EXPECT_EQ(failure.kind, "call") << failure.text;
  ASSERT_TRUE(failure.status.has_value());
  EXPECT_EQ(failure.status->error_code(), grpc::StatusCode::CANCELLED);
}

// A client keeps the event loop it was made on. Once that loop's group has
// stopped, a call the client starts, awaited or not, is cancelled at once and
// still completes, with nothing of the loop that is gone touched.
TEST_F(ConnectToProviderTest, ACallOfAClientWhoseEventLoopHasStoppedIsCancelled) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  const auto client = connect();
  ServerEventLoopGroup::shutdownGracefully();

  auto awaited = test::start(platform::poolExecutor(), client->pin(pinOf("item-1")));
  std::promise<grpc::Status> started;
  client->startPin(pinOf("item-2"), [&](const grpc::Status& status) { started.set_value(status); });
  auto startedStatus = started.get_future();
  const bool awaitedEnded = test::readyWithin(awaited, test::kPatience);
  const bool startedEnded = test::readyWithin(startedStatus, test::kPatience);
  ServerEventLoopGroup::start();
  ASSERT_TRUE(awaitedEnded && startedEnded) << "a call waits for a loop that no longer runs";

  const auto failure = failureOf([&] { awaited.get(); });
  EXPECT_EQ(failure.kind, "call") << failure.text;
  ASSERT_TRUE(failure.status.has_value());
  EXPECT_EQ(failure.status->error_code(), grpc::StatusCode::CANCELLED);
  EXPECT_EQ(startedStatus.get().error_code(), grpc::StatusCode::CANCELLED);
}

}  // namespace
}  // namespace vx
