#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;
constexpr const char* feedPath = "/VXD/macos/update_stable.jwt";
constexpr const char* noStatusLine =
    "Autoupdate check failed with: Not running because systemstatus is not available";

// What the backend has logged so far, all its log files together.
std::string loggedText(const std::filesystem::path& container) {
  std::string text;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(container / "Logs", error)) {
    if (entry.path().extension() != ".log") continue;
    std::ifstream file(entry.path());
    std::ostringstream contents;
    contents << file.rdbuf();
    text += contents.str();
  }
  return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A backend on a container of its own whose updater asks the fake server,
// checking quickly.
class UpdatingBackend {
 public:
  UpdatingBackend(const testing::FakeVaultrixServer& updateHost, std::vector<std::string> arguments)
      : container_(folder_.path() / "container") {
    std::filesystem::create_directories(container_);
    auto environment = test::backendEnvironment(container_);
    environment.push_back("CORVEXA_EXTRA_CA_FILE=" + testing::FakeVaultrixServer::caFile());
    environment.push_back("CORVEXA_UPDATE_HOST=127.0.0.1:" + std::to_string(updateHost.port()));
    environment.push_back("CORVEXA_UPDATE_CHECK_DELAYS=0.1,0.1");
    child_ = std::make_unique<test::BackendChild>(backendExecutable, std::move(arguments),
                                                  std::move(environment));
  }

  test::BackendChild& child() { return *child_; }
  std::string logged() const { return loggedText(container_); }

 private:
  test::TemporaryFolder folder_;
  std::filesystem::path container_;
  std::unique_ptr<test::BackendChild> child_;
};

// Without a system status every pass is skipped before any request; in test
// mode the updater does not run at all. The backend outside test mode shows
// how long the one in test mode had for checks it never made.
TEST(AutoupdatesEndToEndTest, NoFeedRequestInTestModeNorWithoutASystemStatus) {
  testing::FakeVaultrixServer updateHost;
  UpdatingBackend testMode(updateHost, {"--test-mode", "true"});
  ASSERT_TRUE(testMode.child().waitForLine("--startup finished--"))
      << testMode.child().standardError();
  UpdatingBackend normal(updateHost, {});
  ASSERT_TRUE(normal.child().waitForLine("--startup finished--")) << normal.child().standardError();

  EXPECT_TRUE(test::eventually([&] { return occurrences(normal.logged(), noStatusLine) >= 2; }))
      << normal.logged();
  EXPECT_EQ(testMode.logged().find("Autoupdate"), std::string::npos) << testMode.logged();
  EXPECT_TRUE(updateHost.requestsTo(feedPath).empty());
}

}  // namespace
}  // namespace vx
