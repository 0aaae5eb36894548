#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/BundleInfo.h"
#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;

using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using Account = FakeVaultrixAccount;

Setting setting(Setting::SettingKey key, const std::string& value) {
  Setting made;
  made.set_key(key);
  made.set_value(value);
  return made;
}

// An account's whole road through the built backend: added, set up, started
// against the fake server, followed on the streams, removed, and the exit.
class StelvoAccountEndToEndTest : public ::testing::Test {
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
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
    channel_ = grpc::CreateChannel("unix:" + test::readWholeFile(location_),
                                   grpc::InsecureChannelCredentials());
    stub_ = Stelvo::NewStub(channel_);
  }

  static std::unique_ptr<grpc::ClientContext> context() {
    auto made = std::make_unique<grpc::ClientContext>();
    made->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    return made;
  }

  FakeVaultrixServer server_;
  FakeVaultrixAccount account_{server_};
  test::TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  const std::filesystem::path location_ = folder_.path() / "socket-location";
  std::unique_ptr<test::BackendChild> backend_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

TEST_F(StelvoAccountEndToEndTest, AddStartFollowRemoveAndExit) {
  Domain domain;
  ASSERT_TRUE(stub_->AddDomain(context().get(), EmptyParams(), &domain).ok());
  const std::string bundleId = platform::bundleInfoValue("APP_BUNDLE_ID").value();
  EXPECT_TRUE(domain.name().starts_with(bundleId + "#")) << domain.name();
  EXPECT_TRUE(domain.name().ends_with("-1")) << domain.name();
  EXPECT_EQ(domain.state(), Domain::NEW);
  EXPECT_EQ(domain.created(), 0.0);

  auto domainsContext = context();
  auto domains = stub_->GetDomainsStream(domainsContext.get(), GetDomainsParams());
  auto eventsContext = context();
  GetEventParams eventRequest;
  *eventRequest.mutable_domain() = domain;
  auto events = stub_->GetEvent(eventsContext.get(), eventRequest);

  SetSettingsParams settings;
  *settings.mutable_domain() = domain;
  *settings.add_settings() = setting(Setting::PROFILENAME, "user");
  *settings.add_settings() = setting(Setting::SERVERURL, server_.baseURL());
  *settings.add_settings() = setting(Setting::PASSWORD, "pw");
  EmptyResult empty;
  ASSERT_TRUE(stub_->SetSettings(context().get(), settings, &empty).ok());

  StartParams start;
  *start.mutable_domain() = domain;
  StartResult started;
  const grpc::Status startStatus = stub_->Start(context().get(), start, &started);
  ASSERT_TRUE(startStatus.ok()) << startStatus.error_message() << backend_->standardError();
  EXPECT_EQ(started.status(), OK) << started.message();
  EXPECT_EQ(started.message(), "");
  const auto logins = server_.requestsTo(Account::loginPath);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].formValue("userid"), "user");
  EXPECT_EQ(logins[0].formValue("password"), "pw");
  EXPECT_EQ(server_.requestCount(Account::registrationPath), 0u);

  Domains mounted;
  ASSERT_TRUE(domains->Read(&mounted));
  ASSERT_EQ(mounted.domains_size(), 1);
  EXPECT_EQ(mounted.domains(0).name(), domain.name());
  EXPECT_EQ(mounted.domains(0).state(), Domain::MOUNTED);

  SingleUiEvent event;
  event.set_eventtype(SingleUiEvent::SYNC_STARTED);
  *event.mutable_domain() = domain;
  ASSERT_TRUE(stub_->AddEvent(context().get(), event, &empty).ok());
  SingleUiEvent received;
  ASSERT_TRUE(events->Read(&received));
  EXPECT_EQ(received.eventtype(), SingleUiEvent::SYNC_STARTED);

  RemoveDomainParams removal;
  *removal.mutable_domain() = domain;
  ASSERT_TRUE(stub_->RemoveDomain(context().get(), removal, &empty).ok());
  EXPECT_EQ(server_.requestCount("/core/locksession"), 1u);
  GetDomainsParams all;
  all.set_withnew(true);
  Domains listed;
  ASSERT_TRUE(stub_->GetDomains(context().get(), all, &listed).ok());
  EXPECT_EQ(listed.domains_size(), 0);

  ExitResult exited;
  ASSERT_TRUE(stub_->Exit(context().get(), EmptyParams(), &exited).ok());
  EXPECT_EQ(exited.code(), 0);
  EXPECT_EQ(backend_->waitForExit(std::chrono::seconds(15)), 0);
  domainsContext->TryCancel();
  eventsContext->TryCancel();
}

}  // namespace
}  // namespace vx
