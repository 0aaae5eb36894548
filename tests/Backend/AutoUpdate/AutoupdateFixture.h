#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Common/Server/Http/HttpSession.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/UpdateFeedSigner.h"

namespace vx::test {

inline constexpr const char* kFeedPath = "/VXD/macos/update_stable.jwt";
inline constexpr const char* kInstallerPath = "/VXD/macos/Quorle-23.253.4.pkg";

inline std::string sha256Hex(const std::string& bytes) {
  return testing::UpdateFeedSigner::sha256Hex(bytes);
}

// Autoupdate::run() on a thread of its own until stop() cancels it.
class RunningUpdateCheck {
 public:
  RunningUpdateCheck(AutoupdateConfiguration configuration, SystemStatusHolder& systemStatus,
                     AutoupdateHolder& updates, std::shared_ptr<ContinuationWaiters> waiters) {
    auto body = [configuration, &systemStatus, &updates, waiters]() {
      return Autoupdate::run(configuration, systemStatus, updates, waiters);
    };
    outcome_ = boost::asio::co_spawn(
        context_.executor(), body,
        boost::asio::bind_cancellation_slot(cancel_.slot(), boost::asio::use_future));
  }
  ~RunningUpdateCheck() { stop(); }
  RunningUpdateCheck(const RunningUpdateCheck&) = delete;
  RunningUpdateCheck& operator=(const RunningUpdateCheck&) = delete;

  // Cancels the task and returns how run() ended: its failure text.
  std::string stop() {
    if (!outcome_.valid()) return stopped_;
    boost::asio::post(context_.executor(),
                      [this] { cancel_.emit(boost::asio::cancellation_type::terminal); });
    stopped_ = ended();
    return stopped_;
  }
  // How run() ended without being cancelled ("timeout" while it runs on).
  std::string endedWithin(std::chrono::milliseconds timeout) {
    if (outcome_.wait_for(timeout) != std::future_status::ready) return "timeout";
    return ended();
  }

 private:
  std::string ended() {
    try {
      outcome_.get();
      return "returned";
    } catch (const std::exception& error) {
      return error.what();
    }
  }

  // The check's digest runs on the worker pool, whose completion lets go of
  // this context's executor only after the result arrived.
  RunningContext context_{1, /*drainOnExit=*/true};
  boost::asio::cancellation_signal cancel_;
  std::future<void> outcome_;
  std::string stopped_;
};

// A container of its own, the fake server as update host, a signing key made
// for the test and the holders the update check writes.
class AutoupdateFixture : public ::testing::Test {
 protected:
  AutoupdateFixture()
      : containerSetting_("CORVEXA_CONTAINER_DIR", container.path().string()),
        directToLoopback_("no_proxy", "127.0.0.1") {
    HttpSession::setAdditionalCertificateAuthorityFile(testing::FakeVaultrixServer::caFile());
  }

  AutoupdateConfiguration configuration(
      std::chrono::milliseconds firstCheck = std::chrono::milliseconds(50),
      std::chrono::milliseconds interval = std::chrono::milliseconds(300)) const {
    AutoupdateConfiguration configuration;
    configuration.host = "127.0.0.1:" + std::to_string(server.port());
    configuration.signingKeyPem = signer.publicKeyPem();
    configuration.delays.firstCheck = firstCheck;
    configuration.delays.interval = interval;
    configuration.runningVersion = "23.253.3";
    return configuration;
  }

  std::unique_ptr<RunningUpdateCheck> start(AutoupdateConfiguration configuration) {
    return std::make_unique<RunningUpdateCheck>(std::move(configuration), systemStatus, updates,
                                                waiters);
  }
  std::unique_ptr<RunningUpdateCheck> start() { return start(configuration()); }

  void serverVersion(const std::string& appVersion) {
    Domain domain;
    domain.set_id("domain-1");
    VXSystemStatus status;
    status.appVersion = appVersion;
    systemStatus.setSystemStatus(domain, status);
  }

  std::string installerURL() const { return server.baseURL() + kInstallerPath; }

  nlohmann::json claims(const std::string& displayVersion, const std::string& digest) const {
    return {{"iss", "Corvexa"},
            {"iat", 1735516800},
            {"exp", 1767052800},
            {"macOsFileURL", installerURL()},
            {"gitVersion", "git-" + displayVersion},
            {"displayVersion", displayVersion},
            {"macOsFileSHA256", digest}};
  }

  // The feed offers the version with the installer's digest; the installer
  // path serves `installer`.
  void offer(const std::string& displayVersion, const std::string& installer,
             const std::function<void(nlohmann::json&)>& change = {}) {
    nlohmann::json offered = claims(displayVersion, sha256Hex(installer));
    if (change) change(offered);
    offeredFeed = signer.token(offered) + "\n";
    server.reply(kFeedPath, testing::FakeReply::xml(offeredFeed));
    testing::FakeReply reply;
    reply.body = installer;
    reply.contentType = "application/octet-stream";
    server.reply(kInstallerPath, reply);
  }

  std::filesystem::path downloadFolder() const { return container.path() / "UpdateDownloads"; }
  std::vector<std::filesystem::path> downloads() const {
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(downloadFolder(), ignored)) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Waits for the count of log lines that begin so.
  bool logged(const std::string& prefix, std::size_t count = 1) const {
    return eventually([&] { return log.count(prefix) >= count; });
  }

  TemporaryFolder container;
  // The feed text that offer() scripted last.
  std::string offeredFeed;
  testing::LogLinesCapture log;
  testing::FakeVaultrixServer server;
  testing::UpdateFeedSigner signer;
  SystemStatusHolder systemStatus;
  AutoupdateHolder updates;
  std::shared_ptr<ContinuationWaiters> waiters = std::make_shared<ContinuationWaiters>();

 private:
  ScopedEnvironment containerSetting_;
  // The downloads take the system's proxy settings; the fake server is reached directly.
  ScopedEnvironment directToLoopback_;
};

}  // namespace vx::test
