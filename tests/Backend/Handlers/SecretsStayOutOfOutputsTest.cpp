#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Backend/RemoteManagement/RMCCommandTask.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"
#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/SharingHandlerFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeServerClient.h"
#include "tests/fixtures/FakeUploadReceiver.h"
#include "tests/fixtures/ZipArchiveEntries.h"

namespace vx::testing {
namespace {

using Account = FakeVaultrixAccount;

// Unique values, each one a secret that reaches the backend through one of
// its entry points; none of them may show up anywhere a person or another
// process can read it.
const std::string password = "Pw-Qz81-password";
const std::string twoFactorCode = "Tf-Qz82-code";
const std::string deviceCode = "Dc-Qz83-device";
const std::string clientCookie = "Ck-Qz84-client";
const std::string serverCookie = "Ck-Qz85-server";
const std::string proxyPassword = "Px-Qz86-proxy";
const std::string sharePassword = "Sh-Qz87-share";
const std::string returnedSharePassword = "Sh-Qz90-returned";
const std::string managedPassword = "Rm-Qz88-managed";
const std::string managedProxyPassword = "Rm-Qz89-proxy";

const std::vector<std::string> secrets = {
    password,        twoFactorCode,       deviceCode,    clientCookie,
    serverCookie,    proxyPassword,       sharePassword, returnedSharePassword,
    managedPassword, managedProxyPassword};

// Every domain of the account, every log line at every level, the log files
// and what each client call got back.
class SecretsStayOutOfOutputsTest : public SharingHandlerFixture {
 protected:
  void SetUp() override {
    SharingHandlerFixture::SetUp();
    setMinimumLogSeverity(LogLevel::verbose);
    // Afresh, into this test's container, whatever an earlier test left set up.
    resetLogConfigs();
  }
  void TearDown() override {
    resetLogConfigs();
    SharingHandlerFixture::TearDown();
  }

  grpc::Status recordedCall(const std::string& method, const google::protobuf::Message& request,
                            google::protobuf::Message* reply) {
    const auto status = call(method, request, reply);
    record(method + ": " + status.error_message() + "\n" + reply->DebugString() + "\n");
    return status;
  }
  StartResult start(const Domain& domain) {
    StartParams request;
    *request.mutable_domain() = domain;
    StartResult reply;
    recordedCall("Start", request, &reply);
    return reply;
  }
  void setSettings(const Domain& domain, const SettingList& values) {
    SetSettingsParams request;
    *request.mutable_domain() = domain;
    for (const auto& [key, value] : values) *request.add_settings() = setting(key, value);
    EmptyResult reply;
    ASSERT_TRUE(recordedCall("SetSettings", request, &reply).ok());
  }
  Domain freshDomain(const std::string& name, const SettingList& extra) {
    const Domain domain = addDomain(name);
    SettingList values{{Setting::PROFILENAME, "alice"},
                       {Setting::SERVERURL, account_.server.baseURL()}};
    values.insert(values.end(), extra.begin(), extra.end());
    setSettings(domain, values);
    return domain;
  }

  void expectNoSecretAnywhere() {
    std::string systemLog;
    for (const auto& line : log_.lines()) systemLog += line + "\n";
    const std::string files = test::containerLogText(container_);
    EXPECT_FALSE(files.empty()) << "the log files were written";
    for (const auto& secret : secrets) {
      EXPECT_EQ(systemLog.find(secret), std::string::npos) << secret << " in the system log";
      EXPECT_EQ(files.find(secret), std::string::npos) << secret << " in a log file";
      EXPECT_EQ(received().find(secret), std::string::npos) << secret << " sent to a client";
    }
  }

  // The log archive that remote management asks for, as the server gets it.
  void expectNoSecretInTheSentLogs() {
    FakeUploadReceiver receiver(server_);
    // The logins above replaced the domain's session; its re-authentication
    // logs in again with its own password.
    account_.loginReply(FakeReply::xml(commandReply("1")), /*opensSession=*/true);
    const auto connector =
        run(Service::getConnector(domain_, settingsOf(domain_), false, 0, false));
    std::vector<RMCCommand> sendLogs{RMCCommand{"9", "10012", "", "", "", "/EXTERNAL/logs"}};
    run(RMCCommandTask::processRMCCommands(domain_, connector, sendLogs));
    ASSERT_TRUE(test::eventually([&] { return receiver.content().size() > 2; }))
        << "the archive went up";
    const auto archive = container_ / "received.zip";
    std::ofstream(archive, std::ios::binary) << receiver.content();
    const auto entries = test::readZipArchive(archive);
    EXPECT_FALSE(entries.empty());
    for (const auto& [name, bytes] : entries) {
      for (const auto& secret : secrets) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in the sent " << name;
      }
    }
  }

  // What the clients got, from the test's thread and the calls it runs
  // beside it.
  void record(const std::string& text) {
    std::lock_guard lock(receivedMutex_);
    received_ += text;
  }
  std::string received() {
    std::lock_guard lock(receivedMutex_);
    return received_;
  }

  std::mutex receivedMutex_;
  std::string received_;
};

TEST_F(SecretsStayOutOfOutputsTest, NoEntryPointLetsASecretOut) {
  // A share password sent to the server, in calls that succeed and calls
  // that the server refuses, on the session the domain already holds.
  account_.sessionReply("/core/updateshare", FakeReply::xml(commandReply("1", "updated")));
  UpdateShareParams update;
  *update.mutable_domain() = domain_;
  update.set_shareid("S1");
  update.set_sharepassword(sharePassword);
  UpdateShareResult updated;
  recordedCall("UpdateShare", update, &updated);
  account_.sessionReply("/core/updateshare", FakeReply::xml(commandReply("0", "refused")));
  recordedCall("UpdateShare", update, &updated);
  SetAllowPublicAccessParams publicAccess;
  *publicAccess.mutable_domain() = domain_;
  publicAccess.set_shareid("S1");
  publicAccess.set_allowpublicaccess(true);
  publicAccess.set_sharepassword(sharePassword);
  SetAllowPublicAccessResult allowed;
  account_.sessionReply("/core/setallowpublicaccess", FakeReply::xml(commandReply("0", "no")));
  recordedCall("SetAllowPublicAccess", publicAccess, &allowed);
  EXPECT_EQ(server_.requestsTo("/core/updateshare").size(), 2u);

  // Passwords that the server hands back reach only the client that asked.
  const std::string passwordReply = commandReply("1", returnedSharePassword);
  account_.sessionReply("/core/getsharepassword", FakeReply::xml(passwordReply));
  account_.sessionReply("/core/getrandompassword", FakeReply::xml(passwordReply));
  GetSharePasswordParams shareRequest;
  *shareRequest.mutable_domain() = domain_;
  shareRequest.set_shareid("S1");
  GetSharePasswordResult shareReply;
  ASSERT_TRUE(call("GetSharePassword", shareRequest, &shareReply).ok());
  EXPECT_EQ(shareReply.result().message(), returnedSharePassword);
  GetRandomPasswordParams randomRequest;
  *randomRequest.mutable_domain() = domain_;
  GetRandomPasswordResult randomReply;
  ASSERT_TRUE(call("GetRandomPassword", randomRequest, &randomReply).ok());
  EXPECT_EQ(randomReply.result().message(), returnedSharePassword);

  // Password and two-factor code, and a cookie that the login reply sets.
  FakeReply challenge = FakeReply::xml(commandReply("3", "2fa_email_first"));
  challenge.setCookie("tracking=" + serverCookie + "; Path=/");
  account_.loginReply(challenge);
  const Domain twoFactor = freshDomain("app#10", {{Setting::PASSWORD, password}});
  grpc::ClientContext eventsContext;
  GetEventParams eventRequest;
  *eventRequest.mutable_domain() = twoFactor;
  auto events = dispatch_.stub()->GetEvent(&eventsContext, eventRequest);
  auto started = std::async(std::launch::async, [&] { return start(twoFactor); });
  SingleUiEvent asked;
  ASSERT_TRUE(events->Read(&asked));
  record(asked.DebugString());
  EXPECT_EQ(asked.eventtype(), SingleUiEvent::SHOW_2FA_WINDOW);
  setSettings(twoFactor, {{Setting::CODE_2FA, twoFactorCode}});
  EXPECT_EQ(started.get().status(), OK);
  EXPECT_EQ(server_.requestsTo(Account::twoFactorPath).at(0).formValue("code"), twoFactorCode);
  eventsContext.TryCancel();
  while (events->Read(&asked)) record(asked.DebugString());
  events->Finish();

  // A cookie that the client hands in.
  SetCookiesFromHTTPHeadersParams cookies;
  *cookies.mutable_domain() = twoFactor;
  cookies.set_url(server_.baseURL() + "/");
  HTTPHeader* header = cookies.add_headers();
  header->set_key("Set-Cookie");
  header->set_value("preference=" + clientCookie + "; Path=/");
  SetCookiesFromHTTPHeadersResult cookiesSet;
  EXPECT_TRUE(recordedCall("SetCookiesFromHTTPHeaders", cookies, &cookiesSet).ok());

  // A device code, refused by the server.
  account_.loginReply(FakeReply::xml(commandReply("0", "bad device code")));
  const Domain device = freshDomain(
      "app#11",
      {{Setting::LOGINTYPE, std::to_string(static_cast<int>(Setting::DeviceAuthentication))},
       {Setting::DEVAUTHCODE, deviceCode}});
  EXPECT_NE(start(device).status(), OK);

  // A proxy with a password, and nobody listening there.
  const Domain proxied = freshDomain("app#12", {{Setting::PASSWORD, password},
                                                {Setting::HAS_PROXY_ENABLED, "1"},
                                                {Setting::PROXY_SERVER_URL, "http://127.0.0.1"},
                                                {Setting::PROXY_SERVER_PORT, "9"},
                                                {Setting::PROXY_USERNAME, "proxy-user"},
                                                {Setting::PROXY_PASSWORD, proxyPassword}});
  EXPECT_NE(start(proxied).status(), OK);

  // Remote management naming sealed keys, which it may not set.
  const std::string configuration =
      "<?xml version=\"1.0\"?><xml><vaultrixdesktopmac>"
      "<setting><key>password</key><value>" +
      managedPassword +
      "</value></setting>"
      "<setting><key>proxypassword</key><value>" +
      managedProxyPassword +
      "</value></setting>"
      "<setting><key>cookies</key><value>" +
      managedPassword +
      "</value></setting>"
      "</vaultrixdesktopmac></xml>";
  run(Service::applyConfigFromXML(domain_, configuration));

  expectNoSecretAnywhere();
  expectNoSecretInTheSentLogs();
}

}  // namespace
}  // namespace vx::testing
