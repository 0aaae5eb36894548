/*
 * Checks the calls around the ES client's status and the XML configuration. The status lives in a
 * process-wide holder that the tests set directly; GetESClientStatus answers from it, adjusted by
 * the domain's network share setting, and streams waiting for a retry end when RetryStartESClient
 * is called. GetXmlConfig reads config.xml from the working directory and falls back to a built-in
 * document, so those tests move the process into the fixture's container and back again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Backend/Service/ESClientStatusHolder.h"
#include "Backend/Service/Service.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

// Compared as a whole string, so indentation and line ends count. There is no line break before
// the XML declaration or after the closing tag.
constexpr const char* expectedBuiltInConfig =
    R"(<?xml version="1.0" encoding="utf-8"?>
<resp>
    <config>
        <version>0.1</version>
        <productname>ombrel</productname>
        <datetimeformat>%Y-%m-%d %H:%M:%S"</datetimeformat>
        <currentprofile>unknown</currentprofile>
        <recovered>TBD</recovered>
        <profile></profile>
        <url></url>
        <loginmode></loginmode>
        <httpproxyhost></httpproxyhost>
        <httpproxyuser></httpproxyuser>
        <httpproxypassword></httpproxypassword>
        <httpproxyport></httpproxyport>
        <httpproxyenabled></httpproxyenabled>
        <currentlanguage>en</currentlanguage>
    </config>
</resp>)";

class ESClientHandlersTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    domain_ = addDomain("app#0");
  }
  // The holder outlives the fixture. Without the reset a status set by one test would be the
  // starting point of the next, and the retry test waits for the status to change.
  void TearDown() override {
    ESClientStatusHolder::shared().setStatus(UNKNOWN);
    server_.stop();
    ServiceStoreFixture::TearDown();
  }

  // Passing no value leaves the domain field unset. The call is still expected to succeed, unlike
  // the streams that refuse a missing domain.
  ESClientStatusEnum status(const std::optional<Domain>& domain) {
    GetESClientStatusParams request;
    if (domain) *request.mutable_domain() = *domain;
    ESClientStatus reply;
    const grpc::Status answer = server_.callPath("/Stelvo/GetESClientStatus", request, &reply);
    EXPECT_TRUE(answer.ok()) << answer.error_message();
    return reply.status();
  }
  // Expects ok in the reply for the built-in document as well, so a client cannot tell from that
  // flag whether a file was read.
  std::string xmlConfig() {
    GetXmlConfigResult reply;
    const grpc::Status answer =
        server_.callPath("/Stelvo/GetXmlConfig", GetXmlConfigParams(), &reply);
    EXPECT_TRUE(answer.ok()) << answer.error_message();
    EXPECT_TRUE(reply.ok());
    return reply.data();
  }

  test::DispatchServer server_;
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
  Domain domain_;
};

// held is the status in the holder before the call, answered the one the client must get. Without
// a value in hasNetworkShares no setting is saved at all, which is a different case from a saved
// "0".
struct SharesCase {
  std::string name;
  ESClientStatusEnum held;
  std::optional<std::string> hasNetworkShares;
  bool withDomain;
  ESClientStatusEnum answered;
};

// Takes only the parameter interface from GoogleTest because the fixture already brings in
// ::testing::Test. Deriving from TestWithParam would add that base a second time.
class NetworkSharesTest : public ESClientHandlersTest,
                          public ::testing::WithParamInterface<SharesCase> {};

TEST_P(NetworkSharesTest, AnswersRunningOnlyWithoutFullDiskAccessAndWithoutNetworkShares) {
  const auto& c = GetParam();
  if (c.hasNetworkShares) {
    run(Service::saveSettings(domain_,
                              {setting(Setting::HAS_NETWORK_SHARES, *c.hasNetworkShares)}));
  }
  ESClientStatusHolder::shared().setStatus(c.held);
  EXPECT_EQ(status(c.withDomain ? std::optional(domain_) : std::nullopt), c.answered);
  // The adjustment belongs to the answer alone. If it were written to the holder, a domain without
  // shares would change what is answered for the others.
  EXPECT_EQ(ESClientStatusHolder::shared().status(), c.held) << "the held status is never changed";
}

// The answer differs from the held status in one case: NEEDS_FULLDISK_ACCESS, a given domain and a
// saved "0" become RUNNING. A missing setting counts like "1", and an UNKNOWN status stays UNKNOWN
// even with "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkSharesTest,
    ::testing::Values(SharesCase{"NoSharesAnswersRunning", NEEDS_FULLDISK_ACCESS, "0", true,
                                 RUNNING},
                      SharesCase{"SharesKeepNeedsAccess", NEEDS_FULLDISK_ACCESS, "1", true,
                                 NEEDS_FULLDISK_ACCESS},
                      SharesCase{"MissingKeyKeepsNeedsAccess", NEEDS_FULLDISK_ACCESS, std::nullopt,
                                 true, NEEDS_FULLDISK_ACCESS},
                      SharesCase{"NoDomainKeepsNeedsAccess", NEEDS_FULLDISK_ACCESS, "0", false,
                                 NEEDS_FULLDISK_ACCESS},
                      SharesCase{"RunningIsAnsweredAsHeld", RUNNING, "1", true, RUNNING},
                      SharesCase{"UnknownIsAnsweredAsHeld", UNKNOWN, "0", true, UNKNOWN}),
    test::NameOfCase());

// Settings that cannot be read do not fail the call. The held status is answered as it stands, and
// the cause appears once in the log.
TEST_F(ESClientHandlersTest, UnreadableSettingsAnswerNeedsAccessWithAWarning) {
  ESClientStatusHolder::shared().setStatus(NEEDS_FULLDISK_ACCESS);
  Domain unknown;
  unknown.set_id("not-a-record");
  EXPECT_EQ(status(unknown), NEEDS_FULLDISK_ACCESS);
  EXPECT_EQ(log_.count("Failed to get if domain has network shares in getESClientStatus error "),
            1u);
}

TEST_F(ESClientHandlersTest, OneRetryEndsEveryWaitingStreamWithOk) {
  using RetryStream = test::ClientStream<FullDiskAccessRetry>;
  EmptyParams empty;
  RetryStream first(
      [&](grpc::ClientContext& c) { return stub_->WaitForFullDiskAccessRetry(&c, empty); });
  RetryStream second(
      [&](grpc::ClientContext& c) { return stub_->WaitForFullDiskAccessRetry(&c, empty); });
  // Opening a stream sets the status on the server's side, some time after the client's call, so
  // this polls for up to five seconds (500 times 10 ms). The change shows that one stream has
  // arrived, not that both have.
  for (int i = 0; i < 500 && ESClientStatusHolder::shared().status() != NEEDS_FULLDISK_ACCESS;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status(std::nullopt), NEEDS_FULLDISK_ACCESS);
  // Both streams must be parked before the retry, or they would wait for the next one.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  EmptyResult done;
  ASSERT_TRUE(server_.callPath("/Stelvo/RetryStartESClient", empty, &done).ok());
  // Each stream gets one message and then a normal end, so a single retry must have released both
  // and not just the first in line.
  for (auto* stream : {&first, &second}) {
    auto message = stream->next();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->ok());
    EXPECT_TRUE(stream->finish().ok()) << stream->finish().error_message();
  }
  EXPECT_EQ(ESClientStatusHolder::shared().status(), NEEDS_FULLDISK_ACCESS)
      << "only the ES client's next report changes it";
}

TEST_F(ESClientHandlersTest, XmlConfigIsTheFileUnchangedElseTheBuiltInDocument) {
  const auto previous = std::filesystem::current_path();
  // The server runs in this process and looks for config.xml relative to the working directory, so
  // this decides which file it finds. The container has none yet, which makes the first answer the
  // fallback.
  std::filesystem::current_path(container_);
  EXPECT_EQ(xmlConfig(), expectedBuiltInConfig);
  EXPECT_EQ(log_.count("Error reading config.xml: "), 1u);

  // Mixed line ends, letters beyond ASCII and a final line break would show any conversion on the
  // way. Binary mode keeps the test itself from converting them.
  const std::string file = "<resp>\r\n  <config>ünï</config>\n</resp>\n";
  std::ofstream(container_ / "config.xml", std::ios::binary) << file;
  EXPECT_EQ(xmlConfig(), file);

  // The byte 0xFF cannot occur in UTF-8, and a protobuf string field must hold valid UTF-8, so
  // such a file is treated like an unreadable one.
  std::ofstream(container_ / "config.xml", std::ios::binary) << "<resp>\xff</resp>";
  EXPECT_EQ(xmlConfig(), expectedBuiltInConfig) << "not UTF-8";
  std::filesystem::current_path(previous);
}

// What stands in the file's place and is no file cannot be read: a named pipe
// nobody writes to, a folder and a device give the built-in document at once,
// and the pipe holds no worker thread.
TEST_F(ESClientHandlersTest, XmlConfigThatIsNoFileIsTheBuiltInDocumentAtOnce) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(container_);
  const auto file = container_ / "config.xml";
  // Each entry puts something other than a regular file under the name config.xml; the label tells
  // in a failure message which one it was.
  const struct {
    const char* label;
    std::function<void()> make;
  } cases[] = {
      {"named pipe without writer",
       [&] {
         // The assertion leaves just this lambda, not the test, so after a failure the loop goes
         // on with the call.
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       }},
      {"folder",
       [&] {
         std::filesystem::create_directory(file);
       }},
      // /dev/null rather than a device that never ends, which the test could not survive.
      {"link to a device",
       [&] {
         std::filesystem::create_symlink("/dev/null", file);
       }},
  };
  for (const auto& c : cases) {
    // The name must be free before the next entry is made, as mkfifo and create_symlink fail on an
    // existing one. For the link this removes the link itself, not the device.
    std::filesystem::remove_all(file);
    c.make();
    GetXmlConfigResult reply;
    const grpc::Status answer =
        server_.callPath("/Stelvo/GetXmlConfig", GetXmlConfigParams(), &reply);
    // Lets an open that waits for a writer go on, so that the test can end.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    // Opening a pipe for writing with O_NONBLOCK fails at once when nobody reads it, and a folder
    // cannot be opened for writing, so a negative result is normal here.
    if (writer >= 0) ::close(writer);
    EXPECT_TRUE(answer.ok()) << c.label << ": " << answer.error_message();
    EXPECT_EQ(reply.data(), expectedBuiltInConfig) << c.label;
  }
  // One line for each of the three cases, so none of them was taken for a readable, empty file.
  EXPECT_EQ(log_.count("Error reading config.xml: "), 3u);
  std::filesystem::remove_all(file);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace vx
