/*
 * Tests how settings are written, deleted, read and streamed through the dispatch server, on a
 * store with one domain. Writes go through setSettings() or call() and are checked against
 * stored(), which asks the service directly, and against the log. SettingsStream is the client
 * side of the streaming call: it gets the full list first and after that one message for a
 * wake-up, with just the values that changed. Overrides sit in a shared holder under the domain's
 * id and decide which writes are dropped, so they are removed after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/Service.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

using Key = Setting::SettingKey;

// The settings methods on the in-process dispatch server over a fresh store
// holding one domain.
class SettingsHandlersTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    domain_ = addDomain("app#0");
  }
  void TearDown() override {
    // Done while domain_ still names the entry to remove; the holder is shared and would otherwise
    // keep the override after the test.
    OverrideSettingsHolder::shared().removeOverrideSettings(domain_.id());
    server_.stop();
    ServiceStoreFixture::TearDown();
  }

  // SetSettings and DelSettings take the same request type, so both are built here. Without a
  // domain the field stays unset, which is what the refusal cases need.
  static SetSettingsParams params(const std::optional<Domain>& domain,
                                  const std::vector<Setting>& settings) {
    SetSettingsParams request;
    if (domain) *request.mutable_domain() = *domain;
    for (const auto& s : settings) *request.add_settings() = s;
    return request;
  }
  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    google::protobuf::Message* reply = nullptr) {
    EmptyResult empty;
    return server_.callPath("/Stelvo/" + method, request, reply ? reply : &empty);
  }
  grpc::Status setSettings(const std::vector<Setting>& settings) {
    return call("SetSettings", params(domain_, settings));
  }
  // Goes to the service and not through the dispatch server, so a fault in GetSettings cannot hide
  // one in the writers. Overrides show through in the result: with an override of "1", a dropped
  // write of "0" reads back as "1".
  std::map<Key, Setting> stored() { return run(Service::getSettingsByKey(domain_, false)); }

  test::DispatchServer server_;
  Domain domain_;
};

TEST_F(SettingsHandlersTest, SetSettingsDropsOnlyOverriddenKeysAndNeverLogsCredentials) {
  // Four of the five keys sent below are overridden. SERVERURL is the one left, and it shows that
  // a dropped key does not stop the others in the same request.
  OverrideSettingsHolder::shared().setOverrideSettings(domain_.id(),
                                                       {{Setting::HAS_WEBSOCKET, "1"},
                                                        {Setting::PASSWORD, "managed"},
                                                        {Setting::PROXY_PASSWORD, "managed"},
                                                        {Setting::COOKIES, "managed"}});
  const grpc::Status status =
      setSettings({setting(Setting::HAS_WEBSOCKET, "0"), setting(Setting::PASSWORD, "s3cret"),
                   setting(Setting::SERVERURL, "https://vx.example"),
                   setting(Setting::PROXY_PASSWORD, "pr0xy"), setting(Setting::COOKIES, "jar")});
  ASSERT_TRUE(status.ok()) << status.error_message();

  // The lines follow the order of the request. The websocket line names the refused value, while
  // those for the two passwords and the cookies name just the key.
  EXPECT_EQ(log_.linesStartingWith("Disallowing setting of "),
            (std::vector<std::string>{
                "Disallowing setting of hasWebsocket to 0", "Disallowing setting of password",
                "Disallowing setting of proxyPassword", "Disallowing setting of cookies"}));
  // Looks through the whole log and not just the lines above, since a password could also slip
  // into a message from another step of the write.
  for (const auto& line : log_.lines()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("pr0xy"), std::string::npos) << line;
  }
  const auto settings = stored();
  EXPECT_EQ(settings.at(Setting::SERVERURL).value(), "https://vx.example");
  EXPECT_EQ(settings.at(Setting::HAS_WEBSOCKET).value(), "1");
  EXPECT_EQ(settings.at(Setting::PASSWORD).value(), "managed");
}

TEST_F(SettingsHandlersTest, SetSettingsStoresWithoutTheOverrideDefaultAndRemoteMarks) {
  // The client sends the three marks itself here. They describe where a value came from, which is
  // not for a client to decide, so the write keeps the value and clears them.
  Setting marked = setting(Setting::HAS_WEBSOCKET, "0");
  marked.set_overridden(true);
  marked.set_fromdefault(true);
  marked.set_fromrmc(true);
  ASSERT_TRUE(setSettings({marked}).ok());
  const Setting kept = stored().at(Setting::HAS_WEBSOCKET);
  EXPECT_EQ(kept.value(), "0");
  EXPECT_FALSE(kept.overridden());
  EXPECT_FALSE(kept.fromdefault());
  EXPECT_FALSE(kept.fromrmc());
  // Not marked overridden, so the client may change it again.
  ASSERT_TRUE(setSettings({setting(Setting::HAS_WEBSOCKET, "1")}).ok());
  EXPECT_EQ(stored().at(Setting::HAS_WEBSOCKET).value(), "1");
  EXPECT_EQ(log_.count("Disallowing setting of "), 0u);
}

TEST_F(SettingsHandlersTest, SetSettingsWithAnEmptyListSucceedsAndChangesNothing) {
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "ann")}).ok());
  const auto before = stored();
  EXPECT_TRUE(setSettings({}).ok());
  EXPECT_EQ(stored().size(), before.size());
  EXPECT_EQ(stored().at(Setting::PROFILENAME).value(), "ann");
  // Two calls, two lines: the empty request is carried out and logged like the first one and not
  // skipped.
  EXPECT_EQ(log_.count("Setting settings of domain id " + domain_.id()), 2u);
}

TEST_F(SettingsHandlersTest, DelSettingsDeletesByKeyOnly) {
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "ann"),
                           setting(Setting::SERVERURL, "https://vx.example")})
                  .ok());
  // The value sent with PROFILENAME differs from the stored "ann", and the setting is deleted all
  // the same. CODE_2FA was not set by this test, and deleting it is not an error.
  const grpc::Status status =
      call("DelSettings", params(domain_, {setting(Setting::PROFILENAME, "any value"),
                                           setting(Setting::CODE_2FA, "")}));
  ASSERT_TRUE(status.ok()) << status.error_message();
  const auto settings = stored();
  EXPECT_EQ(settings.count(Setting::PROFILENAME), 0u);
  EXPECT_EQ(settings.at(Setting::SERVERURL).value(), "https://vx.example");
  EXPECT_EQ(log_.count("Deleting settings of domain id " + domain_.id()), 1u);
}

// Both writers refuse a request without a domain before any task starts, and
// report a store failure with their own error line.
struct WriterFailureCase {
  const char* name;
  const char* method;
  bool withDomain;  // else the request has none
  const char* statusMessage;
  const char* line;  // "<id>" stands for the request's domain id
};

// Takes over the fixture's store and server and adds the case as a parameter, so each case starts
// with a fresh store.
class SettingsWriterFailureTest : public SettingsHandlersTest,
                                  public ::testing::WithParamInterface<WriterFailureCase> {};

TEST_P(SettingsWriterFailureTest, EndsWithStatus13AndOneLogLine) {
  const WriterFailureCase& c = GetParam();
  Domain unknown;
  // An id that the service cannot resolve, so the request passes the check for a domain and fails
  // later, in the store.
  unknown.set_id("bogus");
  const std::optional<Domain> domain = c.withDomain ? std::optional<Domain>(unknown) : std::nullopt;
  const grpc::Status status =
      call(c.method, params(domain, {setting(Setting::PROFILENAME, "ann")}));
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), c.statusMessage);
  std::string line = c.line;
  // The number 4 is the length of "<id>". Cases without a domain have no such mark, and their line
  // stays as it is.
  if (const auto at = line.find("<id>"); at != std::string::npos) line.replace(at, 4, "bogus");
  // Cuts the line behind "failed: ", which is 8 characters long: "Setting setting failed: Domain
  // not set" gives "Setting setting failed: ". Searching by this prefix also finds a second line
  // with another reason. The line of a new case must contain "failed: ", or the cut falls in the
  // wrong place.
  const std::string prefix = line.substr(0, line.find("failed: ") + 8);
  EXPECT_EQ(log_.linesStartingWith(prefix), std::vector<std::string>{line});
}

// Without a domain the log line cannot name one, so each writer has two wordings: a short one for
// the early refusal and one with the id for a failure in the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWriterFailureTest,
    ::testing::Values(
        WriterFailureCase{"SetWithoutDomain", "SetSettings", false, "Domain not set",
                          "Setting setting failed: Domain not set"},
        WriterFailureCase{"DelWithoutDomain", "DelSettings", false, "Domain not set",
                          "Deleting settings failed: Domain not set"},
        WriterFailureCase{"SetUnknownDomain", "SetSettings", true, "Cannot unwrap domain object id",
                          "Setting settings of domain <id> failed: Cannot unwrap domain object id"},
        WriterFailureCase{
            "DelUnknownDomain", "DelSettings", true, "Cannot unwrap domain object id",
            "Deleting settings of domain <id> failed: Cannot unwrap domain object id"}),
    test::NameOfCase());

TEST_F(SettingsHandlersTest, GetSettingsAnswersTheStoredSettingsAndHasNoDomainCheck) {
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "ann")}).ok());
  GetSettingsParams request;
  *request.mutable_domain() = domain_;
  Settings reply;
  ASSERT_TRUE(call("GetSettings", request, &reply).ok());
  std::map<Key, std::string> values;
  for (const auto& s : reply.settings()) values[s.key()] = s.value();
  EXPECT_EQ(values.at(Setting::PROFILENAME), "ann");
  // The map holds one entry per key, so equal sizes show that the reply has as many different keys
  // as the service reports.
  EXPECT_EQ(values.size(), stored().size());

  // Without a domain the service core is asked about an empty one.
  const grpc::Status status = call("GetSettings", GetSettingsParams(), &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  // This is the text of the failed lookup, not the "Domain not set" of the writers, which shows
  // that the request got as far as the service.
  EXPECT_EQ(status.error_message(), "Cannot unwrap domain object id");
}

// A settings stream with a deadline, so that a missing message fails the test
// instead of hanging it.
class SettingsStream {
 public:
  SettingsStream(test::DispatchServer& server, const std::optional<Domain>& domain)
      : stub_(server.stub()) {
    // Must be set before the call starts, since a context's deadline is read at that moment. The
    // ten seconds cover the whole life of the stream and not each message.
    context_.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    GetSettingsParams request;
    if (domain) *request.mutable_domain() = *domain;
    reader_ = stub_->GetSettingsStream(&context_, request);
  }
  // The server keeps the stream open, so without the cancel finish() would go on reading until the
  // deadline. Finishing here also makes sure the call is over before its context is destroyed.
  ~SettingsStream() {
    context_.TryCancel();
    finish();
  }

  // The next message as key -> (value, del), or none when the stream ended.
  std::optional<std::map<Key, std::pair<std::string, bool>>> next() {
    Settings message;
    if (!reader_->Read(&message)) return std::nullopt;
    std::map<Key, std::pair<std::string, bool>> entries;
    // A deleted key comes as an entry with the del mark and not as a missing one, so the mark is
    // kept next to the value.
    for (const auto& s : message.settings()) entries[s.key()] = {s.value(), s.del()};
    return entries;
  }
  // Reads what is left before asking for the status, because a synchronous reader can finish only
  // after its messages are consumed. The status is kept, since Finish may be called once per call,
  // and both a test and the destructor come through here.
  grpc::Status finish() {
    if (!status_) {
      Settings ignored;
      while (reader_->Read(&ignored)) {
      }
      status_ = reader_->Finish();
    }
    return *status_;
  }
  void cancel() { context_.TryCancel(); }

 private:
  // The order of the members matters: they are destroyed from the last to the first, so the reader
  // goes before the context and the stub it works with.
  std::unique_ptr<Stelvo::Stub> stub_;
  grpc::ClientContext context_;
  std::unique_ptr<grpc::ClientReader<Settings>> reader_;
  std::optional<grpc::Status> status_;
};

TEST_F(SettingsHandlersTest, StreamWithoutDomainEndsAtOnce) {
  SettingsStream stream(server_, std::nullopt);
  // A refused stream has no first message, so the full list is not sent before the domain check.
  EXPECT_FALSE(stream.next());
  const grpc::Status status = stream.finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not specified");
}

TEST_F(SettingsHandlersTest, StreamSendsTheFullListThenOnlyWhatChanged) {
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "ann"),
                           setting(Setting::SERVERURL, "https://vx.example")})
                  .ok());
  SettingsStream stream(server_, domain_);
  const auto first = stream.next();
  ASSERT_TRUE(first);
  // The first message is the complete list as the service reports it, not just the two settings
  // written above.
  EXPECT_EQ(first->size(), stored().size());
  EXPECT_EQ(first->at(Setting::PROFILENAME), std::make_pair(std::string("ann"), false));
  for (const auto& [key, entry] : *first) EXPECT_FALSE(entry.second) << key;

  using Entries = std::map<Key, std::pair<std::string, bool>>;
  // Each change is read from the stream before the next is made. Without that, two changes could
  // arrive merged in one message and the exact comparisons would fail.
  ASSERT_TRUE(setSettings({setting(Setting::SERVERURL, "https://other.example")}).ok());
  EXPECT_EQ(stream.next(), (Entries{{Setting::SERVERURL, {"https://other.example", false}}}));

  ASSERT_TRUE(call("DelSettings", params(domain_, {setting(Setting::PROFILENAME, "")})).ok());
  // The deletion is sent as a change of its own, with the del mark set, so a client can drop the
  // key without comparing lists.
  EXPECT_EQ(stream.next(), (Entries{{Setting::PROFILENAME, {"", true}}}));

  // A write that changes no value wakes the stream, which sends an empty list.
  ASSERT_TRUE(setSettings({setting(Setting::SERVERURL, "https://other.example")}).ok());
  EXPECT_EQ(stream.next(), Entries{});

  // The key was deleted before, so the stream has to treat its return as a change and send it
  // without the del mark.
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "bob")}).ok());
  EXPECT_EQ(stream.next(), (Entries{{Setting::PROFILENAME, {"bob", false}}}));

  // Only a value counts: becoming overridden with the same value is no change.
  OverrideSettingsHolder::shared().setOverrideSettings(domain_.id(),
                                                       {{Setting::PROFILENAME, "bob"}});
  // This write wakes the stream after the override was set. The message then holds just
  // HAS_WEBSOCKET, although PROFILENAME has become overridden in the meantime.
  ASSERT_TRUE(setSettings({setting(Setting::HAS_WEBSOCKET, "1")}).ok());
  EXPECT_EQ(stream.next(), (Entries{{Setting::HAS_WEBSOCKET, {"1", false}}}));
}

TEST_F(SettingsHandlersTest, EverySubscriberFirstGetsTheFullList) {
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "ann")}).ok());
  SettingsStream early(server_, domain_);
  ASSERT_TRUE(early.next());
  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "bob")}).ok());
  // Reading the change here makes sure it has already been sent to one subscriber before the other
  // one opens.
  ASSERT_TRUE(early.next());
  SettingsStream late(server_, domain_);
  const auto first = late.next();
  ASSERT_TRUE(first);
  // The late stream gets the full list and not the last difference, so what has been sent is
  // tracked for each stream and not for the domain.
  EXPECT_EQ(first->size(), stored().size());
  EXPECT_EQ(first->at(Setting::PROFILENAME).first, "bob");
}

// A client that has left is noticed through the send that follows the next
// settings change; the stream's task then ends at the wake-up after that.
TEST_F(SettingsHandlersTest, ClientLeavingIsNoticedAfterTheNextChange) {
  SettingsStream stream(server_, domain_);
  ASSERT_TRUE(stream.next());
  stream.cancel();
  // The client sees its own cancel at once, while the server's task knows nothing of it yet and
  // needs a change to wake it.
  EXPECT_EQ(stream.finish().error_code(), grpc::StatusCode::CANCELLED);
  int change = 0;
  // The send runs in the server's task, so one write may not be enough before the log is checked.
  // Each attempt writes a new number, "0", "1" and so on, which makes it a real change of value.
  EXPECT_TRUE(test::eventually([&] {
    EXPECT_TRUE(setSettings({setting(Setting::PROFILENAME, std::to_string(change++))}).ok());
    return log_.count("Error sending settings: ") > 0;
  }));
}

}  // namespace
}  // namespace vx
