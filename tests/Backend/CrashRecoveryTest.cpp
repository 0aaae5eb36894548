#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/AccountBackendFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/ContainerSnapshot.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/SeededDomain.h"
#include "tests/fixtures/SeededMountedDomain.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;

// Seeded so that a failing run can be repeated moment for moment.
constexpr unsigned kSeed = 20261227;
constexpr int kIterations = 3;

// The backend killed with SIGKILL at a moment drawn from the seed, in the
// middle of work that writes the store, then started again on the same
// container: the store is sound, every write it acknowledged is there, and
// the new process serves.
class CrashRecoveryTest : public test::AccountBackendFixture {
 protected:
  // Each test seeds the container first, then launches.
  void SetUp() override {
    std::filesystem::create_directories(container_);
    server_.reply("/core/getrmccommands", FakeReply::xml("<xml></xml>"));
    extraEnvironment_.push_back("CORVEXA_BACKGROUND_WAITS=180,60,0.02,0.05");
  }

  void killAfter(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    backend_->sendSignal(SIGKILL);
    ASSERT_EQ(backend_->waitForExit(), 128 + SIGKILL);
  }
  std::chrono::milliseconds draw(int fromMs, int toMs) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(fromMs, toMs)(random_));
  }

  Domain storedDomain(const std::string& name) {
    DomainName request;
    request.set_name(name);
    Domain reply;
    const auto status = stub_->GetDomainByName(context().get(), request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return reply;
  }
  // The store after the kill, then the process started again on it.
  void expectSoundAfterRestart() {
    EXPECT_EQ(test::storeIntegrity(container_), "ok");
    launch();
    EXPECT_TRUE(answersVersion());
    GetDomainsParams all;
    all.set_withnew(true);
    Domains listed;
    EXPECT_TRUE(stub_->GetDomains(context().get(), all, &listed).ok());
  }

  std::mt19937 random_{kSeed};
};

// Each write sets a key of its own to its number, so that a write the
// client saw acknowledged can be looked for by itself afterwards.
TEST_F(CrashRecoveryTest, BurstOfSettingsWrites) {
  const std::string name = "app#0-1";
  Domain domain;
  domain.set_id(test::seedDomain(container_, name));
  domain.set_name(name);
  std::vector<int> acknowledged;
  int next = 0;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " + std::to_string(iteration));
    launch();
    std::atomic<bool> stop{false};
    // Set by the first acknowledged write, or by the writer's end: the kill's
    // moment is drawn within the burst, however slowly a loaded machine
    // answers the first call.
    std::atomic<bool> bursting{false};
    std::vector<int> seen;
    std::thread writer([&] {
      while (!stop) {
        const int number = next++;
        SetSettingsParams request;
        *request.mutable_domain() = domain;
        *request.add_settings() =
            test::setting(static_cast<Setting::SettingKey>(5000 + number), std::to_string(number));
        EmptyResult reply;
        if (!stub_->SetSettings(context().get(), request, &reply).ok()) break;
        seen.push_back(number);
        bursting = true;
      }
      bursting = true;
    });
    const auto waitLimit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!bursting && std::chrono::steady_clock::now() < waitLimit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    killAfter(draw(20, 200));
    stop = true;
    writer.join();
    acknowledged.insert(acknowledged.end(), seen.begin(), seen.end());
    expectSoundAfterRestart();
    const auto stored = storedSettings(domain);
    for (const int number : acknowledged) {
      const auto key = static_cast<Setting::SettingKey>(5000 + number);
      ASSERT_TRUE(stored.contains(key)) << "acknowledged write " << number << " is lost";
      EXPECT_EQ(stored.at(key), std::to_string(number));
    }
    backend_->sendSignal(SIGKILL);
    backend_->waitForExit();
  }
  EXPECT_FALSE(acknowledged.empty()) << "some writes came through before the kills";
}

// The settings that the client saved before the Start stay, whatever moment
// of the login the kill lands in.
TEST_F(CrashRecoveryTest, Login) {
  account_.systemStatus("23.261", "4", "Alice");
  server_.failNext(FakeVaultrixAccount::loginPath, Fault::slow(std::chrono::milliseconds(30)),
                   1000);
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " + std::to_string(iteration));
    launch();
    Domain domain;
    ASSERT_TRUE(stub_->AddDomain(context().get(), EmptyParams(), &domain).ok());
    SetSettingsParams settings;
    *settings.mutable_domain() = domain;
    *settings.add_settings() = test::setting(Setting::PROFILENAME, "user");
    *settings.add_settings() = test::setting(Setting::SERVERURL, server_.baseURL());
    *settings.add_settings() = test::setting(Setting::PASSWORD, "pw");
    EmptyResult empty;
    ASSERT_TRUE(stub_->SetSettings(context().get(), settings, &empty).ok());
    std::thread starter([&] {
      StartParams request;
      *request.mutable_domain() = domain;
      StartResult reply;
      stub_->Start(context().get(), request, &reply);
    });
    killAfter(draw(5, 150));
    starter.join();
    expectSoundAfterRestart();
    const auto stored = storedSettings(storedDomain(domain.name()));
    EXPECT_EQ(stored.at(Setting::PROFILENAME), "user");
    EXPECT_EQ(stored.at(Setting::SERVERURL), server_.baseURL());
    EXPECT_EQ(stored.at(Setting::PASSWORD), "pw");
    backend_->sendSignal(SIGKILL);
    backend_->waitForExit();
  }
}

// A remote-management configuration that the poller applies again and again.
TEST_F(CrashRecoveryTest, RemoteManagementCommand) {
  const std::string name = "app#0-1";
  test::seedMountedDomain(container_, {name, server_.baseURL()});
  const std::string configuration =
      "<?xml version=\"1.0\"?><xml><vaultrixdesktopmac>"
      "<setting><key>lockonopen</key><value>1</value></setting>"
      "<setting><key>mutenotifications</key><value>1</value></setting>"
      "<setting><key>loglevel</key><value>debug</value></setting>"
      "</vaultrixdesktopmac></xml>";
  server_.reply("/core/getrmccommands",
                FakeReply::xml("<xml><rmc_command><rid>1</rid><remote_command_id>10013</"
                               "remote_command_id><payload><![CDATA[" +
                               configuration + "]]></payload></rmc_command></xml>"));
  server_.reply("/core/ackrmccommands",
                FakeReply::xml("<commands><command><result>1</result></command></commands>"));
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " + std::to_string(iteration));
    launch();
    killAfter(draw(30, 300));
    expectSoundAfterRestart();
    const auto stored = storedSettings(storedDomain(name));
    EXPECT_EQ(stored.at(Setting::SERVERURL), server_.baseURL());
    EXPECT_EQ(stored.at(Setting::PROFILENAME).empty(), false);
    backend_->sendSignal(SIGKILL);
    backend_->waitForExit();
  }
  EXPECT_GE(server_.requestCount("/core/ackrmccommands"), 1u) << "the command was carried out";
}

}  // namespace
}  // namespace vx
