/*
 * Checks how AutoupdateConfiguration::fromEnvironment turns three optional texts, the host, the
 * path of a signing key file and the delays, into the settings of the update check. The tests run
 * tables of accepted and refused texts through that one call and look at the resulting fields and,
 * for the host and the key, at the logged refusal. A refused host or delay text leaves the build's
 * value in force, while a refused key file leaves no key at all. The key tests work on real files
 * in a temporary folder, since mode bits and file type decide there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "AutoupdateBuildValues.h"
#include "Backend/AutoUpdate/AutoupdateConfiguration.h"
#include "Common/Utilities/Constants.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(AutoupdateConfigurationTest, TheBuildsValuesHoldWithoutOverrides) {
  auto configuration =
      AutoupdateConfiguration::fromEnvironment(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(configuration.host, VX_UPDATE_HOST);
  EXPECT_EQ(configuration.signingKeyPem, VX_UPDATE_SIGNING_KEY_PEM);
  // The delay table further down expects these two values back whenever it has a text refused.
  EXPECT_EQ(configuration.delays.firstCheck, 300s);
  EXPECT_EQ(configuration.delays.interval, 3600s);
  EXPECT_EQ(configuration.runningVersion, Constants::bundleShortVersion());
  EXPECT_EQ(configuration.feedURL(),
            std::string("https://") + VX_UPDATE_HOST + "/VXD/macos/update_stable.jwt");
}

TEST(AutoupdateConfigurationTest, AHostOverrideKeepsSchemeAndPath) {
  // An override may name a host and a port, with an IPv6 address in brackets. A scheme, user,
  // path, query, fragment or space would change other parts of the URL, so it refuses the whole
  // text.
  const struct {
    const char* host;
    bool accepted;
  } cases[] = {
      {"127.0.0.1:8443", true},       {"[::1]:8443", true},
      {"updates.example", true},      {"evil.example/x", false},
      {"user@evil.example", false},   {"evil.example?x=1", false},
      {"evil.example#x", false},      {"", false},
      {"http://evil.example", false}, {"evil example", false},
  };
  for (const auto& c : cases) {
    // Made anew in each round and before the call, so that the count below covers this case alone.
    testing::LogLinesCapture log;
    auto configuration =
        AutoupdateConfiguration::fromEnvironment(c.host, std::nullopt, std::nullopt);
    EXPECT_EQ(configuration.host, c.accepted ? c.host : VX_UPDATE_HOST) << c.host;
    EXPECT_EQ(log.count("CORVEXA_UPDATE_HOST refused: "), c.accepted ? 0u : 1u) << c.host;
  }
  EXPECT_EQ(AutoupdateConfiguration::fromEnvironment("127.0.0.1:8443", std::nullopt, std::nullopt)
                .feedURL(),
            "https://127.0.0.1:8443/VXD/macos/update_stable.jwt");
}

TEST(AutoupdateConfigurationTest, AKeyFileThatOthersCanWriteIsRefusedAndLeavesNoKey) {
  test::TemporaryFolder folder;
  const auto keyFile = folder.path() / "signing.pem";
  std::ofstream(keyFile) << "-----BEGIN PUBLIC KEY-----\nkey\n-----END PUBLIC KEY-----\n";
  // Write permission for the group (0020) or for others (0002) refuses the file: 0620 has the
  // first, 0602 the second, 0666 both. Read permission for them, as in 0644, does not matter.
  const struct {
    mode_t mode;
    bool accepted;
  } cases[] = {{0600, true},  {0644, true},  {0400, true},
               {0620, false}, {0602, false}, {0666, false}};
  for (const auto& c : cases) {
    ::chmod(keyFile.c_str(), c.mode);
    testing::LogLinesCapture log;
    auto configuration =
        AutoupdateConfiguration::fromEnvironment(std::nullopt, keyFile.string(), std::nullopt);
    EXPECT_EQ(configuration.signingKeyPem,
              c.accepted ? "-----BEGIN PUBLIC KEY-----\nkey\n-----END PUBLIC KEY-----\n" : "")
        << std::oct << c.mode;
    EXPECT_EQ(log.count("Update signing key file "), c.accepted ? 0u : 1u) << std::oct << c.mode;
  }
  // A path where nothing exists, and one that names a folder instead of a file.
  for (const auto& unusable : {folder.path() / "missing.pem", folder.path()}) {
    auto configuration =
        AutoupdateConfiguration::fromEnvironment(std::nullopt, unusable.string(), std::nullopt);
    EXPECT_EQ(configuration.signingKeyPem, "") << unusable;
  }
}

// A named pipe that nobody writes is refused at once, as any file that is not
// a regular one, instead of the reading waiting for a writer.
TEST(AutoupdateConfigurationTest, ANamedPipeAsKeyFileIsRefusedWithoutWaiting) {
  test::TemporaryFolder folder;
  const auto keyFile = folder.path() / "signing.pem";
  ASSERT_EQ(::mkfifo(keyFile.c_str(), 0600), 0);
  testing::LogLinesCapture log;
  // A plain open of a pipe for reading blocks until a writer comes, so the call runs on its own
  // thread while the test watches the clock. The future is declared after keyFile, which the
  // lambda refers to, so it is destroyed first.
  auto reading = std::async(std::launch::async, [&] {
    return AutoupdateConfiguration::fromEnvironment(std::nullopt, keyFile.string(), std::nullopt)
        .signingKeyPem;
  });
  if (reading.wait_for(5s) != std::future_status::ready) {
    // Lets the waiting open go on, so that the test can end.
    ::close(::open(keyFile.c_str(), O_WRONLY));
    // Returning destroys the future, which waits for its thread; without the open above the test
    // would hang here.
    FAIL() << "reading the key file waits for a writer";
  }
  EXPECT_EQ(reading.get(), "");
  EXPECT_EQ(log.count("Update signing key file "), 1u);
}

TEST(AutoupdateConfigurationTest, DelaysOverrideAsFirstCommaIntervalInSeconds) {
  // The text counts as a whole: one bad half discards both, so "inf,1" gives an interval of 3600 s
  // and not 1 s. 1e12 seconds would be 1e21 nanoseconds, more than the roughly 9.2e18 that a
  // signed 64-bit count can hold.
  const struct {
    const char* text;
    std::chrono::nanoseconds first;
    std::chrono::nanoseconds interval;
  } cases[] = {
      {"1,2", 1s, 2s},        {"0.05,0.3", 50ms, 300ms}, {"0,0", 0s, 0s},
      {"1", 300s, 3600s},     {"a,b", 300s, 3600s},      {"-1,2", 300s, 3600s},
      {"1,2,3", 300s, 3600s}, {"1,", 300s, 3600s},       {"inf,1", 300s, 3600s},
      {" 1,2", 300s, 3600s},  {"1e12,1", 300s, 3600s},
  };
  for (const auto& c : cases) {
    auto configuration =
        AutoupdateConfiguration::fromEnvironment(std::nullopt, std::nullopt, c.text);
    EXPECT_EQ(configuration.delays.firstCheck, c.first) << c.text;
    EXPECT_EQ(configuration.delays.interval, c.interval) << c.text;
  }
}

}  // namespace
}  // namespace vx
