/*
 * Sends a running backend process requests that are too large, cannot be decoded or name things
 * that do not exist, and checks that they leave no trace. SetUp writes a file beside the
 * container, waits for an answer and only then takes a snapshot. Every test makes its calls
 * through the fixture's stub or channel and ends in expectNothingChanged, which takes a second
 * snapshot and compares the two. A test may change the store on the way, as the one with the
 * unknown key does, but must undo that before its last line.
 */
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Utf8.h"
#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/fixtures/ContainerSnapshot.h"
#include "tests/fixtures/GrpcProbe.h"

namespace vx {
namespace {

using test::setting;
using test::valuesOf;

// Needed for characters of more than one byte, since the std::string constructor with a count
// repeats a single char. Zero times gives an empty string.
std::string repeated(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// Calls from a local client that the backend must refuse: each gets a status
// that is not OK, the container and its store stay as they were, and the
// process answers the next call.
class BadClientInputEndToEndTest : public test::StelvoBackendFixture {
 protected:
  void SetUp() override {
    StelvoBackendFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the lines below would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    // A file beside the container, where a name with "../" in it would point.
    std::ofstream(folder_.path() / "outside") << "kept";
    // The start-up chain has had its say before anything is compared.
    ASSERT_TRUE(answersVersion());
    before_ = test::snapshotContainer(container_);
    // Two empty snapshots would compare as equal, and the tests would pass without having compared
    // a single row.
    ASSERT_FALSE(before_.storeRows.empty()) << "the seeded domain is in the snapshot";
  }

  // The process is looked at first, so that a backend that died shows its standard error ahead of
  // the failures that follow from it. The file beside the container is not part of the snapshot
  // and is read by itself.
  void expectNothingChanged() {
    EXPECT_TRUE(backend_->running()) << backend_->standardError();
    EXPECT_TRUE(answersVersion());
    const auto after = test::snapshotContainer(container_);
    EXPECT_EQ(before_, after) << test::describeDifference(before_, after);
    EXPECT_EQ(test::readWholeFile(folder_.path() / "outside"), "kept");
  }

  // Sends the bytes as they are to a full method path such as "/Stelvo/Start". The generated stub
  // could not do this, as it serialises a message of the right type itself.
  grpc::Status rawUnaryCall(const std::string& method, const std::string& bytes) {
    return test::callMethodWithBytes(channel_, method, bytes);
  }

  // What the store answers for an id that names no stored domain.
  static bool refusesTheDomain(const grpc::Status& status) {
    // One text is fixed and compared whole; the other begins with a part that varies, so its
    // ending is compared. The code alone would not tell enough, since a bad domain name is
    // answered with INTERNAL too.
    const auto& message = status.error_message();
    return status.error_code() == grpc::StatusCode::INTERNAL &&
           (message == "Cannot unwrap domain object id" ||
            message.ends_with(" does not exist in the store"));
  }

  // Keeps the real id up to its last slash and swaps the final part: an id ending in
  // "/DbDomain/p1" becomes one ending in "/DbDomain/p999". It is well formed and differs from a
  // stored id in the last part alone, unlike the malformed ids tried beside it.
  Domain missingDomain() const {
    Domain missing = domain_;
    const auto slash = missing.id().rfind('/');
    missing.set_id(missing.id().substr(0, slash + 1) + "p999");
    missing.set_name("app#9-9");
    return missing;
  }

  // Set once at the end of SetUp and not updated afterwards, so a test compares with the state
  // before its first call.
  test::ContainerSnapshot before_;
};

TEST_F(BadClientInputEndToEndTest, OversizedMessagesAreRefused) {
  // 5 MiB is 5,242,880 bytes, above the 4 MiB (4,194,304 bytes) that gRPC accepts for one received
  // message by default.
  const std::string huge(5 * 1024 * 1024, 'x');
  const auto settings = setSettings({setting(Setting::PROFILENAME, huge)});
  EXPECT_EQ(settings.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED)
      << settings.error_message();
  // The same text in another message type, to a method that takes no domain, must meet the same
  // limit.
  LogMessageParams line;
  line.set_level("error");
  line.set_message(huge);
  EmptyResult empty;
  const auto logged = stub_->LogMessage(context().get(), line, &empty);
  EXPECT_EQ(logged.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << logged.error_message();
  expectNothingChanged();
}

TEST_F(BadClientInputEndToEndTest, UndecodableBytesOnUnaryAndStreamMethods) {
  const std::vector<std::string> inputs = {
      std::string("\x0a\xff\xff\xff", 4),          // a length beyond the end
      std::string("\x0a\x05\x0a\x03\x61", 5),      // a nested message cut short
      std::string("\xff\xff\xff\xff\xff\xff", 6),  // no valid tag at all
      std::string("\x08\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01", 12),  // an overlong varint
  };
  // Ten methods times four inputs make 40 calls. The streaming method is called in the same raw
  // way and must give the same status.
  for (const char* method :
       {"/Stelvo/SetSettings", "/Stelvo/DelSettings", "/Stelvo/Start", "/Stelvo/RemoveDomain",
        "/Stelvo/AddEvent", "/Stelvo/GetSettingsStream", "/Stelvo/GetEvent",
        "/Stelvo/GetDomainByName", "/StelvoMac/FileInfoMac", "/StelvoMac/SetRuntimeId"}) {
    for (const auto& bytes : inputs) {
      // gRPC itself answers a request it cannot decode, before any handler.
      EXPECT_EQ(rawUnaryCall(method, bytes).error_code(), grpc::StatusCode::UNIMPLEMENTED)
          << method;
    }
  }
  expectNothingChanged();
}

TEST_F(BadClientInputEndToEndTest, DomainsThatDoNotExistGetAStatus) {
  std::vector<Domain> strangers;
  strangers.push_back(missingDomain());
  for (const char* id : {"", "not a uri", "x-coredata://../../DbDomain/p1",
                         "x-coredata:///DbSetting/p1", "x-coredata://x/DbDomain/p-1"}) {
    // Only the id is replaced and the name stays that of the stored domain, so a handler that
    // looked the domain up by name would find it and fail this test.
    Domain stranger = domain_;
    stranger.set_id(id);
    strangers.push_back(stranger);
  }
  for (const auto& stranger : strangers) {
    SCOPED_TRACE("domain id \"" + stranger.id() + "\"");
    SetSettingsParams set;
    *set.mutable_domain() = stranger;
    *set.add_settings() = setting(Setting::PROFILENAME, "user");
    EmptyResult empty;
    const auto setStatus = stub_->SetSettings(context().get(), set, &empty);
    EXPECT_TRUE(refusesTheDomain(setStatus)) << setStatus.error_message();
    const auto delStatus = stub_->DelSettings(context().get(), set, &empty);
    EXPECT_TRUE(refusesTheDomain(delStatus)) << delStatus.error_message();

    GetSettingsParams get;
    *get.mutable_domain() = stranger;
    Settings settings;
    const auto getStatus = stub_->GetSettings(context().get(), get, &settings);
    EXPECT_TRUE(refusesTheDomain(getStatus)) << getStatus.error_message();

    StartParams start;
    *start.mutable_domain() = stranger;
    StartResult started;
    const auto startStatus = stub_->Start(context().get(), start, &started);
    EXPECT_TRUE(refusesTheDomain(startStatus)) << startStatus.error_message();

    RemoveDomainParams remove;
    *remove.mutable_domain() = stranger;
    const auto removeStatus = stub_->RemoveDomain(context().get(), remove, &empty);
    EXPECT_TRUE(refusesTheDomain(removeStatus)) << removeStatus.error_message();

    // The status of this call is not looked at; the snapshot at the end shows whether an activity
    // was stored.
    AddActivityParams activity;
    *activity.mutable_domain() = stranger;
    activity.mutable_activity()->set_type(RpcActivity::NEW_ITEM);
    activity.mutable_activity()->set_relpath1("a.txt");
    stub_->AddActivity(context().get(), activity, &empty);
  }
  // The name that missingDomain gives out, asked for by itself, must not be found either.
  DomainName byName;
  byName.set_name("app#9-9");
  Domain found;
  EXPECT_FALSE(stub_->GetDomainByName(context().get(), byName, &found).ok());
  expectNothingChanged();
}

TEST_F(BadClientInputEndToEndTest, StreamOfADomainThatDoesNotExistEnds) {
  GetSettingsParams request;
  *request.mutable_domain() = missingDomain();
  // Held in a variable because the context must outlive the stream. The unary calls can use a
  // temporary, which lives until the blocking call has returned.
  auto streamContext = context();
  auto stream = stub_->GetSettingsStream(streamContext.get(), request);
  Settings message;
  // A refused stream shows its status in Finish, not when it is opened, so the messages are read
  // to the end first.
  while (stream->Read(&message)) {
  }
  const auto status = stream->Finish();
  EXPECT_TRUE(refusesTheDomain(status)) << status.error_message();
  expectNothingChanged();
}

// Only the names that AddDomain makes point at a domain's files: others would
// reach outside the container or at its own store, key, logs and socket.
TEST_F(BadClientInputEndToEndTest, NamesWithOtherKeysTouchNothing) {
  for (const char* name :
       {"app#../outside", "app#../../outside", "app#/etc/passwd", "app#.", "app#..", "app#a/b",
        "app#DomainModel.sqlite", "app#Keychain", "app#Logs", "app#s", "app#s.pid"}) {
    SCOPED_TRACE(name);
    // The id still names the stored domain, so the name is the only thing wrong with the request.
    Domain named = domain_;
    named.set_name(name);
    RemoveDomainParams remove;
    *remove.mutable_domain() = named;
    EmptyResult empty;
    const auto removed = stub_->RemoveDomain(context().get(), remove, &empty);
    EXPECT_FALSE(removed.ok());
    EXPECT_NE(removed.error_message().find("is not a domain counter"), std::string::npos)
        << removed.error_message();

    StartParams start;
    *start.mutable_domain() = named;
    StartResult started;
    const auto startStatus = stub_->Start(context().get(), start, &started);
    // Start can refuse in two ways: with a failed status, or with an OK status whose result says
    // otherwise. Either one counts.
    EXPECT_TRUE(!startStatus.ok() || started.status() != StartResults::OK);

    DomainName byName;
    byName.set_name(name);
    Domain found;
    EXPECT_FALSE(stub_->GetDomainByName(context().get(), byName, &found).ok());
  }
  expectNothingChanged();
}

// A message that repeats a long input is cut before it leaves: a client refuses a status
// header beyond its metadata limit, and such a header also failed other calls on the
// same connection.
TEST_F(BadClientInputEndToEndTest, AStatusThatRepeatsALongInputIsCut) {
  struct Case {
    const char* what;
    std::string name;
  };
  // Both names are 9,004 bytes long: four for "app#", then 9,000 single bytes or 4,500 characters
  // of two bytes.
  const Case cases[] = {{"plain", "app#" + std::string(9000, 'x')},
                        {"two-byte characters", "app#" + repeated("\u00e9", 4500)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Domain named = domain_;
    named.set_name(c.name);
    RemoveDomainParams remove;
    *remove.mutable_domain() = named;
    EmptyResult empty;
    const auto removed = stub_->RemoveDomain(context().get(), remove, &empty);
    EXPECT_EQ(removed.error_code(), grpc::StatusCode::INTERNAL) << removed.error_message();
    const std::string& message = removed.error_message();
    EXPECT_TRUE(message.starts_with("The key of the domain name app#")) << message.substr(0, 80);
    EXPECT_TRUE(message.ends_with("\u2026"));
    // The text may take 2,048 bytes, and the closing ellipsis adds three in UTF-8. The limit
    // counts bytes, not characters.
    EXPECT_LE(message.size(), 2048u + 3u);
    // The expected beginning is 31 bytes long, so a cut at exactly 2,048 would leave 2,017 bytes
    // of the name: 1,008 two-byte characters and half of another. The cut has to fall on a
    // character boundary instead.
    EXPECT_TRUE(platform::isValidUtf8(message)) << "cut inside a character";
    // The calls go through the same stub as the refused one, so damage to its connection would
    // show here.
    for (int i = 0; i < 20; ++i) {
      Domains domains;
      ASSERT_TRUE(stub_->GetDomains(context().get(), GetDomainsParams(), &domains).ok());
    }
  }
  expectNothingChanged();
}

// A key this build does not know is kept by its number, as a newer client
// may send it; it reads back and deletes like any other.
TEST_F(BadClientInputEndToEndTest, UnknownSettingKeyIsKeptByItsNumber) {
  const auto unknown = static_cast<Setting::SettingKey>(9999);
  ASSERT_TRUE(setSettings({setting(unknown, "later")}).ok());
  GetSettingsParams get;
  *get.mutable_domain() = domain_;
  Settings settings;
  ASSERT_TRUE(stub_->GetSettings(context().get(), get, &settings).ok());
  EXPECT_EQ(valuesOf(settings)[unknown], "later");

  // Deletion takes the same message type as setting. The value sent is empty although "later" is
  // stored, so the key alone must decide what goes. The row itself has to disappear, or the final
  // comparison would find one more than before.
  SetSettingsParams del;
  *del.mutable_domain() = domain_;
  *del.add_settings() = setting(unknown, "");
  EmptyResult empty;
  ASSERT_TRUE(stub_->DelSettings(context().get(), del, &empty).ok());
  expectNothingChanged();
}

// None of the four statuses is looked at: a handler may refuse the number or ignore it, as long as
// the container and the store end up as they were.
TEST_F(BadClientInputEndToEndTest, UnknownEnumNumbersInOtherMessagesLeaveTheStoreAlone) {
  EmptyResult empty;
  AddActivityParams activity;
  *activity.mutable_domain() = domain_;
  activity.mutable_activity()->set_type(static_cast<RpcActivity::ActivityType>(77));
  stub_->AddActivity(context().get(), activity, &empty);

  Select2FAMethodParams method;
  *method.mutable_domain() = domain_;
  method.set_method(static_cast<SingleUiEvent::MethodsFor2FA>(77));
  Select2FAMethodResult selected;
  stub_->Select2FAMethod(context().get(), method, &selected);

  SingleUiEvent event;
  *event.mutable_domain() = domain_;
  event.set_eventtype(static_cast<SingleUiEvent::UiEventType>(77));
  event.add_areas(static_cast<SingleUiEvent::Area>(77));
  stub_->AddEvent(context().get(), event, &empty);

  SetPinRootItemParams pin;
  *pin.mutable_domain() = domain_;
  // Both strings climb two folders up from wherever they are joined to a path; the last check also
  // reads the file named "outside".
  pin.set_identifier("../../outside");
  pin.set_path("../../outside");
  pin.set_pin(static_cast<PinState>(77));
  stub_->SetPinRootItem(context().get(), pin, &empty);
  expectNothingChanged();
}

}  // namespace
}  // namespace vx
