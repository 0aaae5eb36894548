/*
 * Tests the calls that pass through the backend to a domain's File Provider extension, with a fake
 * server in the extension's place. A request travels from the test's client to the backend and
 * from there to the fake, which records the method names it receives and can hold calls back or
 * stop. The tests use two services on one channel, and some write through one and read through the
 * other. The parameterised test at the end stops the backend while the extension owes it an
 * answer.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/FileProviderDomainManager.h"
#include "stelvo_mac.grpc.pb.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/FakeRpcProviderServer.h"

namespace vx {
namespace {

using Methods = std::vector<std::string>;

// The built backend with one domain that its File Provider registry lists as
// mounted, so that the domain's SOCKET is the fake extension's socket.
class StelvoMacEndToEndTest : public test::StelvoBackendFixture {
 protected:
  void SetUp() override {
    StelvoBackendFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // setup would go on with a stub that was never made.
    if (HasFatalFailure()) return;
    // The child is already running at this point, so the domain enters the registry file after the
    // backend's startup.
    platform::FileProviderDomainManager::open(container_ /
                                              platform::FileProviderDomainManager::registryFileName)
        ->addDomain({domain_.name(), "ann@vx.example"});
    // A mounted domain's socket is the slot after "#" in its container.
    provider_ = std::make_unique<testing::FakeRpcProviderServer>(container_ / "0-1");
    mac_ = StelvoMac::NewStub(channel_);
  }

  // Members of the derived class are destroyed before those of the base, so the fake extension
  // goes before the backend child does.
  std::unique_ptr<testing::FakeRpcProviderServer> provider_;
  std::unique_ptr<StelvoMac::Stub> mac_;
};

TEST_F(StelvoMacEndToEndTest, FileInfoMacReachesTheDomainsExtension) {
  ProviderFileInfoResult info;
  info.set_directlinksset(true);
  info.set_datasyncable(false);
  provider_->answerFileInfo("/Shared/plan.txt", info);
  FileInfoMacParams request;
  // Only the name is set, without the id: it is enough for the backend to find the domain.
  request.mutable_domain()->set_name(domain_.name());
  request.set_path("/Shared/plan.txt");
  FileInfoMacResult reply;
  ASSERT_TRUE(mac_->FileInfoMac(context().get(), request, &reply).ok());
  EXPECT_TRUE(reply.directlink());
  EXPECT_FALSE(reply.isdatasyncable());
  // The backend asks the extension for its version before it sends the actual call.
  EXPECT_EQ(provider_->methods(), (Methods{"Version", "FileInfo"}));

  provider_->stop();
  const grpc::Status gone = mac_->FileInfoMac(context().get(), request, &reply);
  EXPECT_EQ(gone.error_code(), grpc::StatusCode::INTERNAL);
  // rfind with position 0 tests for a prefix. The extension's own status is carried in the text of
  // an INTERNAL error, and what follows the prefix is left open.
  EXPECT_EQ(gone.error_message().rfind("UNAVAILABLE (14): ", 0), 0u) << gone.error_message();
}

TEST_F(StelvoMacEndToEndTest, SignalsReachTheirHoldersAndTheSettings) {
  TestMacParams cool;
  cool.set_isitcool(true);
  TestMacResult echoed;
  ASSERT_TRUE(mac_->TestMacOnlyCall(context().get(), cool, &echoed).ok());
  EXPECT_TRUE(echoed.itisverycool());

  SetRuntimeIdParams runtime;
  *runtime.mutable_domain() = domain_;
  runtime.set_runtimeid("runtime-42");
  EmptyResult empty;
  ASSERT_TRUE(mac_->SetRuntimeId(context().get(), runtime, &empty).ok());
  GetSettingsParams read;
  *read.mutable_domain() = domain_;
  Settings settings;
  ASSERT_TRUE(stub_->GetSettings(context().get(), read, &settings).ok());
  // The runtime id set through the Mac service is kept as an ordinary setting, which the other
  // service can read.
  EXPECT_EQ(test::valuesOf(settings).at(Setting::RUNTIME_UUID), "runtime-42");

  SetESClientStatusParams status;
  status.set_status(NEEDS_FULLDISK_ACCESS);
  ASSERT_TRUE(mac_->SetESClientStatus(context().get(), status, &empty).ok());

  NotifySignInActionParams signIn;
  signIn.mutable_domain()->set_name(domain_.name());
  EXPECT_TRUE(mac_->NotifySignInAction(context().get(), signIn, &empty).ok());
  // The same call with a name that no domain has; the OK above shows that the name makes the
  // difference.
  signIn.mutable_domain()->set_name("nobody#9");
  const grpc::Status unknown = mac_->NotifySignInAction(context().get(), signIn, &empty);
  EXPECT_EQ(unknown.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(unknown.error_message(), "Domain not found");
}

// The update-log stream of one service follows the requests made on the other.
TEST_F(StelvoMacEndToEndTest, UpdateLogStreamSendsOneMessagePerUpdateLogInformation) {
  // Returns nothing, as ASSERT requires; a failure here leaves the lambda but not the test that
  // called it.
  auto requestUpdateLog = [&] {
    EmptyResult empty;
    ASSERT_TRUE(stub_->UpdateLogInformation(context().get(), EmptyParams(), &empty).ok());
  };
  test::ClientStream<EmptyResult> stream([&](grpc::ClientContext& streamContext) {
    return mac_->GetUpdateLogInformationStream(&streamContext, EmptyParams());
  });
  // Once this first message has arrived, the stream is known to be listening, so each request in
  // the loop can be paired with one read.
  ASSERT_TRUE(test::firstMessageAfterWakeUps(stream, requestUpdateLog));
  for (int wakeUp = 0; wakeUp < 2; ++wakeUp) {
    requestUpdateLog();
    ASSERT_TRUE(stream.next()) << wakeUp;
  }
}

TEST_F(StelvoMacEndToEndTest, PinnedRootsAreStoredStreamedAndUnpinned) {
  GetPinRootItemsParams follow;
  *follow.mutable_domain() = domain_;
  auto streamContext = context();
  auto stream = stub_->GetPinRootItems(streamContext.get(), follow);
  PinRootItems message;
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(message.pinneditems_size(), 0);

  SetPinRootItemsParams store;
  *store.mutable_domain() = domain_;
  for (const char* identifier : {"root-1", "root-2"}) {
    store.mutable_pinneditems()->add_pinneditems()->set_identifier(identifier);
  }
  EmptyResult empty;
  ASSERT_TRUE(stub_->SetPinRootItems(context().get(), store, &empty).ok());
  ASSERT_TRUE(stream->Read(&message));
  // Protobuf messages have no equality operator, so their serialised bytes are compared, which
  // also checks the order of the roots.
  EXPECT_EQ(message.SerializeAsString(), store.pinneditems().SerializeAsString());

  SetPinRootItemParams pin;
  *pin.mutable_domain() = domain_;
  pin.set_identifier("root-1");
  pin.set_pin(PIN);
  ASSERT_TRUE(stub_->SetPinRootItem(context().get(), pin, &empty).ok());

  UnpinAllItemsParams unpinAll;
  *unpinAll.mutable_domain() = domain_;
  UnpinAllItemsResult unpinned;
  ASSERT_TRUE(stub_->SignalUnpinAllItems(context().get(), unpinAll, &unpinned).ok());
  EXPECT_TRUE(unpinned.ok());
  // SignalUnpinAllItems answers before its Pin calls are through, so the test must wait for them.
  // Setting one pin gives Version and Pin, and unpinning the two stored roots gives Version, Pin
  // and Pin: five calls in all.
  ASSERT_TRUE(provider_->waitForCalls(5));
  EXPECT_EQ(provider_->methods(), (Methods{"Version", "Pin", "Version", "Pin", "Pin"}));
  streamContext->TryCancel();
  while (stream->Read(&message)) {
  }
  stream->Finish();
}

// Declared ahead because the struct below holds a pointer to one of its member functions.
class StopWithAnUnansweredExtensionCallTest;

// An operation whose call to the extension is left unanswered, and what its
// caller sees once the backend has stopped.
struct UnansweredOperation {
  const char* name;
  // The extension method that the fake leaves unanswered, which is not the name of the backend
  // call that leads to it.
  const char* heldMethod;
  grpc::Status (StopWithAnUnansweredExtensionCallTest::*call)();
  bool callerSucceeds;
};

// GoogleTest finds this by argument-dependent lookup and uses it in its messages; otherwise it
// would print the struct's raw bytes.
void PrintTo(const UnansweredOperation& operation, std::ostream* out) {
  *out << operation.name;
}

// The operations are public so that the instantiation below, outside the class, can take their
// addresses.
class StopWithAnUnansweredExtensionCallTest
    : public StelvoMacEndToEndTest,
      public ::testing::WithParamInterface<UnansweredOperation> {
 public:
  // Awaits its FileInfo.
  grpc::Status fileInfoMac() {
    FileInfoMacParams request;
    request.mutable_domain()->set_name(domain_.name());
    request.set_path("/Shared/plan.txt");
    FileInfoMacResult reply;
    return mac_->FileInfoMac(context().get(), request, &reply);
  }
  // Answers before its Pin does.
  grpc::Status signalUnpinAllItems() {
    // At least one root has to be stored first, or there would be nothing to unpin and no Pin to
    // hold.
    SetPinRootItemsParams store;
    *store.mutable_domain() = domain_;
    store.mutable_pinneditems()->add_pinneditems()->set_identifier("root-1");
    EmptyResult empty;
    const grpc::Status stored = stub_->SetPinRootItems(context().get(), store, &empty);
    if (!stored.ok()) return stored;
    UnpinAllItemsParams unpinAll;
    *unpinAll.mutable_domain() = domain_;
    UnpinAllItemsResult unpinned;
    return stub_->SignalUnpinAllItems(context().get(), unpinAll, &unpinned);
  }
};

TEST_P(StopWithAnUnansweredExtensionCallTest, TheOrderlyStopEndsTheProcess) {
  provider_->holdCalls(GetParam().heldMethod);
  // Runs on its own thread because fileInfoMac blocks until the backend answers or the call ends.
  auto outcome = std::async(std::launch::async, [this] { return (this->*GetParam().call)(); });
  // The signal must not go out before the extension has received the call, or the stop might find
  // nothing pending.
  ASSERT_TRUE(provider_->waitForHeldCalls(1));
  backend_->sendSignal(SIGTERM);
  // The status is taken before the held calls are released, so an exit brought about by the
  // release cannot pass for an orderly stop. It is checked only afterwards, so that the release
  // happens in either case.
  const auto exitStatus = backend_->waitForExit();
  // A backend that still waits for the extension ends once it answers.
  provider_->releaseHeldCalls();
  EXPECT_EQ(exitStatus, 0) << "the backend kept running after SIGTERM";
  EXPECT_EQ(outcome.get().ok(), GetParam().callerSucceeds);
}

// FileInfoMac still waits for its FileInfo when the process stops, so its caller gets an error.
// SignalUnpinAllItems has answered by then, and its caller sees OK although the Pin is pending.
INSTANTIATE_TEST_SUITE_P(
    StelvoMac, StopWithAnUnansweredExtensionCallTest,
    ::testing::Values(
        UnansweredOperation{"FileInfoMac", "FileInfo",
                            &StopWithAnUnansweredExtensionCallTest::fileInfoMac, false},
        UnansweredOperation{"SignalUnpinAllItems", "Pin",
                            &StopWithAnUnansweredExtensionCallTest::signalUnpinAllItems, true}),
    test::NameOfCase());

}  // namespace
}  // namespace vx
