#include <grpc/grpc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Service/DomainRuntimeIds.h"
#include "Backend/Service/ESClientStatusHolder.h"
#include "Backend/Service/RefreshDirWatchers.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/UiEventHolder.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeRpcProviderServer.h"

namespace vx {
namespace {

using Methods = std::vector<std::string>;

// The StelvoMac methods on the in-process dispatch server over a fresh store
// holding one domain, with the server's event loop running.
class StelvoMacHandlersTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    ServerEventLoopGroup::start();
    domain_ = addDomain("mac#1-1", false);
  }
  void TearDown() override {
    server_.stop();
    ServiceStoreFixture::TearDown();
  }

  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    google::protobuf::Message* reply = nullptr) {
    EmptyResult empty;
    return server_.callPath("/StelvoMac/" + method, request, reply ? reply : &empty);
  }
  std::string providerSocket() const { return (container_ / "provider-1").string(); }
  void storeSocket(const std::string& path) {
    run(Service::saveSettings(domain_, {setting(Setting::SOCKET, path)}));
  }
  static Domain named(const std::string& id, const std::string& name) {
    Domain domain;
    domain.set_id(id);
    domain.set_name(name);
    return domain;
  }

  test::DispatchServer server_;
  Domain domain_;
};

TEST_F(StelvoMacHandlersTest, TestMacOnlyCallEchoesIsItCool) {
  for (const bool cool : {false, true}) {
    TestMacParams request;
    request.set_isitcool(cool);
    TestMacResult reply;
    ASSERT_TRUE(call("TestMacOnlyCall", request, &reply).ok());
    EXPECT_EQ(reply.itisverycool(), cool);
  }
}

// Watchers registered on the holder directly, as a GetRefreshedDirs stream
// registers them; each records what it was sent.
class RecordingWatchers {
 public:
  ~RecordingWatchers() {
    for (const auto id : ids_) RefreshDirWatchers::shared().removeWatcher(id);
  }
  // Returns the watcher's index; `failSends` makes every send fail.
  std::size_t add(const std::string& domainId, bool failSends = false) {
    const std::size_t index = sent_.size();
    sent_.emplace_back();
    ended_.emplace_back();
    RefreshDirWatchers::WatcherData watcher;
    watcher.domain.set_id(domainId);
    watcher.callback = [this, index, failSends](const RefreshedDirsResult& message,
                                                RefreshDirWatchers::SendOutcome outcome) {
      {
        std::lock_guard guard(mutex_);
        sent_[index].push_back(
            std::vector<std::string>(message.dirs().begin(), message.dirs().end()));
      }
      outcome(failSends ? std::make_exception_ptr(std::runtime_error("gone")) : nullptr);
    };
    watcher.promise = [this, index](grpc::Status status) {
      std::lock_guard guard(mutex_);
      ended_[index] = status;
    };
    ids_.push_back(RefreshDirWatchers::shared().registerWatcher(std::move(watcher)));
    return index;
  }
  std::vector<std::vector<std::string>> sent(std::size_t index) const {
    std::lock_guard guard(mutex_);
    return sent_[index];
  }
  std::optional<grpc::Status> ended(std::size_t index) const {
    std::lock_guard guard(mutex_);
    return ended_[index];
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::int64_t> ids_;
  std::vector<std::vector<std::vector<std::string>>> sent_;
  std::vector<std::optional<grpc::Status>> ended_;
};

TEST_F(StelvoMacHandlersTest, SignalDirRefreshedReachesExactlyTheWatchersOfThatDomainId) {
  RecordingWatchers watchers;
  const auto ofDomain = watchers.add("refresh-a");
  const auto ofOther = watchers.add("refresh-b");
  const auto withoutDomain = watchers.add("");

  SignalDirRefreshedParams request;
  request.set_dir("/Projects");
  *request.mutable_domain() = named("refresh-a", "ignored name");
  ASSERT_TRUE(call("SignalDirRefreshed", request).ok());
  using Sent = std::vector<std::vector<std::string>>;
  EXPECT_EQ(watchers.sent(ofDomain), (Sent{{"/Projects"}}));
  EXPECT_EQ(watchers.sent(ofOther), Sent{});
  EXPECT_EQ(watchers.sent(withoutDomain), Sent{});

  SignalDirRefreshedParams noDomain;
  noDomain.set_dir("");
  ASSERT_TRUE(call("SignalDirRefreshed", noDomain).ok());
  EXPECT_EQ(watchers.sent(withoutDomain), (Sent{{""}}));
  EXPECT_EQ(watchers.sent(ofDomain).size(), 1u);

  SignalDirRefreshedParams nobody;
  nobody.set_dir("/x");
  *nobody.mutable_domain() = named("no-watchers", "");
  EXPECT_TRUE(call("SignalDirRefreshed", nobody).ok());
}

TEST_F(StelvoMacHandlersTest, SignalDirRefreshedRemovesAWatcherAtItsFirstFailedSend) {
  RecordingWatchers watchers;
  const auto gone = watchers.add("refresh-gone", true);
  SignalDirRefreshedParams request;
  request.set_dir("/a");
  *request.mutable_domain() = named("refresh-gone", "");
  ASSERT_TRUE(call("SignalDirRefreshed", request).ok());
  ASSERT_TRUE(test::eventually([&] { return watchers.ended(gone).has_value(); }));
  EXPECT_EQ(watchers.ended(gone)->error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(watchers.ended(gone)->error_message(), "Watcher removed");

  request.set_dir("/b");
  ASSERT_TRUE(call("SignalDirRefreshed", request).ok());
  EXPECT_EQ(watchers.sent(gone).size(), 1u);
}

TEST_F(StelvoMacHandlersTest, SetESClientStatusStoresTheValueAsReceived) {
  for (const int status : {static_cast<int>(NEEDS_FULLDISK_ACCESS), 0, 99}) {
    SetESClientStatusParams request;
    request.set_status(static_cast<ESClientStatusEnum>(status));
    ASSERT_TRUE(call("SetESClientStatus", request).ok());
    EXPECT_EQ(static_cast<int>(ESClientStatusHolder::shared().status()), status);
  }
  ESClientStatusHolder::shared().setStatus(UNKNOWN);
}

TEST_F(StelvoMacHandlersTest, SetRuntimeIdShowsInTheSettingsAndALaterCallReplacesIt) {
  auto runtimeUuid = [&]() -> std::optional<std::string> {
    for (const auto& s : run(Service::getSettings(domain_, false))) {
      if (s.key() == Setting::RUNTIME_UUID) return s.value();
    }
    return std::nullopt;
  };
  EXPECT_EQ(runtimeUuid(), std::nullopt);
  for (const char* runtimeId : {"run-1", "run-2"}) {
    SetRuntimeIdParams request;
    *request.mutable_domain() = domain_;
    request.set_runtimeid(runtimeId);
    ASSERT_TRUE(call("SetRuntimeId", request).ok());
    EXPECT_EQ(runtimeUuid(), std::string(runtimeId));
  }

  SetRuntimeIdParams noDomain;
  noDomain.set_runtimeid("run-empty");
  ASSERT_TRUE(call("SetRuntimeId", noDomain).ok());
  EXPECT_EQ(DomainRuntimeIds::shared().runtimeId(""), std::string("run-empty"));
}

TEST_F(StelvoMacHandlersTest, NotifySignInActionQueuesTheEventForTheDomain) {
  auto signInEvents = [](const std::string& id) {
    std::size_t count = 0;
    for (const auto& event : UiEventHolder::shared().pendingEvents(id)) {
      if (event.eventtype() == SingleUiEvent::SIGN_IN_CLICKED && event.domain().id() == id) {
        ++count;
      }
    }
    return count;
  };
  // An id is taken as sent, stored or not.
  NotifySignInActionParams byId;
  *byId.mutable_domain() = named("sign-in-unstored", "");
  ASSERT_TRUE(call("NotifySignInAction", byId).ok());
  EXPECT_EQ(signInEvents("sign-in-unstored"), 1u);

  // Without an id the stored domain of that name gives it.
  NotifySignInActionParams byName;
  *byName.mutable_domain() = named("", domain_.name());
  const auto before = signInEvents(domain_.id());
  ASSERT_TRUE(call("NotifySignInAction", byName).ok());
  EXPECT_EQ(signInEvents(domain_.id()), before + 1);
  EXPECT_EQ(log_.count("notifySignInAction: Sent .signInClicked event"), 2u);
  EXPECT_EQ(log_.count("notifySignInAction failed: "), 0u);
}

struct SignInFailure {
  const char* name;
  std::optional<std::string> domainName;  // none: no domain in the request
  const char* message;
};

class NotifySignInFailureTest : public StelvoMacHandlersTest,
                                public ::testing::WithParamInterface<SignInFailure> {};

TEST_P(NotifySignInFailureTest, FailsWith13AndQueuesNothing) {
  NotifySignInActionParams request;
  if (GetParam().domainName) *request.mutable_domain() = named("", *GetParam().domainName);
  const auto before = UiEventHolder::shared().pendingEvents("").size();
  const grpc::Status status = call("NotifySignInAction", request);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), GetParam().message);
  EXPECT_EQ(
      log_.linesStartingWith("notifySignInAction failed: "),
      std::vector<std::string>{std::string("notifySignInAction failed: ") + GetParam().message});
  EXPECT_EQ(log_.count("notifySignInAction: Sent"), 0u);
  EXPECT_EQ(UiEventHolder::shared().pendingEvents("").size(), before);
}

INSTANTIATE_TEST_SUITE_P(
    StelvoMac, NotifySignInFailureTest,
    ::testing::Values(SignInFailure{"NoDomain", std::nullopt, "Domain not specified"},
                      SignInFailure{"UnknownName", std::string("nobody#9"), "Domain not found"}),
    [](const ::testing::TestParamInfo<SignInFailure>& info) { return info.param.name; });

TEST_F(StelvoMacHandlersTest, FileInfoMacAsksTheExtensionOfTheDomainFoundByName) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  for (const bool flags : {true, false}) {
    ProviderFileInfoResult info;
    info.set_directlinksset(flags);
    info.set_datasyncable(!flags);
    info.set_pinned(true);
    provider.answerFileInfo("/Docs/a.txt", info);
    FileInfoMacParams request;
    // Only the name finds the domain.
    *request.mutable_domain() = named("not-the-id", domain_.name());
    request.set_path("/Docs/a.txt");
    FileInfoMacResult reply;
    ASSERT_TRUE(call("FileInfoMac", request, &reply).ok());
    EXPECT_EQ(reply.directlink(), flags);
    EXPECT_EQ(reply.isdatasyncable(), !flags);
  }
  EXPECT_EQ(provider.methods(), (Methods{"Version", "FileInfo", "Version", "FileInfo"}));
  EXPECT_EQ(provider.calls()[1].requestAs<ProviderFileInfoParams>().path(), "/Docs/a.txt");
  EXPECT_EQ(log_.count("fileInfoMac failed: "), 0u);
}

struct FileInfoFailure {
  const char* name;
  std::optional<std::string> domainName;  // none: no domain in the request
  std::string path;
  bool socketStored;
  std::string message;
};

class FileInfoMacFailureTest : public StelvoMacHandlersTest,
                               public ::testing::WithParamInterface<FileInfoFailure> {};

TEST_P(FileInfoMacFailureTest, FailsWith13AndOneWarning) {
  const auto& param = GetParam();
  testing::FakeRpcProviderServer provider(providerSocket());
  provider.failFileInfo("/broken", grpc::Status(grpc::StatusCode::UNAVAILABLE, "item busy"));
  if (param.socketStored) storeSocket(providerSocket());
  FileInfoMacParams request;
  if (param.domainName) *request.mutable_domain() = named("", *param.domainName);
  request.set_path(param.path);
  const grpc::Status status = call("FileInfoMac", request);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), param.message);
  EXPECT_EQ(log_.linesStartingWith("fileInfoMac failed: "),
            std::vector<std::string>{"fileInfoMac failed: " + param.message});
}

INSTANTIATE_TEST_SUITE_P(
    StelvoMac, FileInfoMacFailureTest,
    ::testing::Values(FileInfoFailure{"EmptyPathComesBeforeNoDomain", std::nullopt, "", true,
                                      "Path not specified"},
                      FileInfoFailure{"NoDomain", std::nullopt, "/a", true, "Domain not specified"},
                      FileInfoFailure{"UnknownName", std::string("nobody#9"), "/a", true,
                                      "Domain not found"},
                      FileInfoFailure{"NoSocket", std::string("mac#1-1"), "/a", false,
                                      "Provider unix domain socket not found"},
                      FileInfoFailure{"ExtensionRefuses", std::string("mac#1-1"), "/broken", true,
                                      "UNAVAILABLE (14): item busy"}),
    [](const ::testing::TestParamInfo<FileInfoFailure>& info) { return info.param.name; });

TEST_F(StelvoMacHandlersTest, FileInfoMacWithoutTheEventLoopMakesNoAttempt) {
  testing::FakeRpcProviderServer provider(providerSocket());
  storeSocket(providerSocket());
  ServerEventLoopGroup::shutdownGracefully();
  FileInfoMacParams request;
  *request.mutable_domain() = domain_;
  request.set_path("/a");
  const grpc::Status status = call("FileInfoMac", request);
  ServerEventLoopGroup::start();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "gRPC event loop group not started");
  EXPECT_TRUE(provider.methods().empty());
}

using UpdateLogStream = test::ClientStream<EmptyResult>;

std::unique_ptr<UpdateLogStream> openUpdateLogStream(
    test::DispatchServer& server, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  auto stub = std::shared_ptr<StelvoMac::Stub>(StelvoMac::NewStub(server.channel()));
  return std::make_unique<UpdateLogStream>(
      [stub](grpc::ClientContext& context) {
        return stub->GetUpdateLogInformationStream(&context, EmptyParams());
      },
      deadline);
}

void updateLogInformation(test::DispatchServer& server) {
  EmptyResult reply;
  ASSERT_TRUE(server.callPath("/Stelvo/UpdateLogInformation", EmptyParams(), &reply).ok());
}

TEST_F(StelvoMacHandlersTest, UpdateLogStreamSendsNothingAtOpenThenAMessageAfterEachWakeUp) {
  {
    auto quiet = openUpdateLogStream(server_, std::chrono::milliseconds(200));
    EXPECT_FALSE(quiet->next()) << "a message before any wake-up";
    EXPECT_EQ(quiet->finish().error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  }
  auto stream = openUpdateLogStream(server_);
  ASSERT_TRUE(test::firstMessageAfterWakeUps(*stream, [&] { updateLogInformation(server_); }));
  for (int wakeUp = 0; wakeUp < 3; ++wakeUp) {
    updateLogInformation(server_);
    ASSERT_TRUE(stream->next()) << wakeUp;
  }
  stream->cancel();
  EXPECT_EQ(stream->finish().error_code(), grpc::StatusCode::CANCELLED);
  // Only the quiet stream's task, its client gone, failed to send.
  EXPECT_LE(log_.count("Error sending update log information stream: "), 2u);
}

// A client that has gone leaves its task parked; the next wake-up's send fails
// and ends it, or, when the failure is learnt only after that check, the
// wake-up after: never more than two failed sends.
TEST_F(StelvoMacHandlersTest, UpdateLogStreamOfAGoneClientEndsAtTheWakeUpWhoseSendFailed) {
  // The client leaves at its deadline, before any wake-up: nothing is queued.
  auto gone = openUpdateLogStream(server_, std::chrono::milliseconds(200));
  EXPECT_FALSE(gone->next());
  EXPECT_EQ(gone->finish().error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  EXPECT_EQ(log_.count("Error sending update log information stream: "), 0u);

  for (int wakeUp = 0; wakeUp < 4; ++wakeUp) {
    updateLogInformation(server_);
    ASSERT_TRUE(test::eventually(
        [&] { return log_.count("Error sending update log information stream: ") >= 1; }));
  }
  EXPECT_LE(log_.count("Error sending update log information stream: "), 2u);
}

// A client that stops reading holds one message however often the stream is
// woken meanwhile: a message still on its way already asks it to refresh for
// every request up to the one it reads.
TEST_F(StelvoMacHandlersTest, UpdateLogStreamOfAClientThatDoesNotReadHoldsNoBacklog) {
  // A window of a few messages: the backend's writes stall at once.
  grpc::ChannelArguments narrow;
  narrow.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 64);
  narrow.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
  auto stub = std::shared_ptr<StelvoMac::Stub>(StelvoMac::NewStub(server_.channelWith(narrow)));
  UpdateLogStream stream(
      [stub](grpc::ClientContext& context) {
        return stub->GetUpdateLogInformationStream(&context, EmptyParams());
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(test::firstMessageAfterWakeUps(stream, [&] { updateLogInformation(server_); }));

  constexpr int kWakeUps = 2000;
  for (int wakeUp = 0; wakeUp < kWakeUps; ++wakeUp) updateLogInformation(server_);
  std::atomic<int> received{0};
  std::thread reader([&] {
    while (stream.next()) ++received;
  });
  // Read until nothing more comes.
  int seen = -1;
  while (received.load() != seen) {
    seen = received.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  stream.cancel();
  reader.join();
  EXPECT_GE(received.load(), 1);
  EXPECT_LT(received.load(), kWakeUps / 10);
}

}  // namespace
}  // namespace vx
