/*
 * Covers two steps of the backend's start: parsing the command line and choosing a socket slot in
 * the container. A slot belongs to whoever holds the lock on its pid file, whether or not a socket
 * file exists. The tests play the other instances themselves by holding such locks in this same
 * process.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "Backend/BackendMain.h"
#include "Backend/FileLock.h"
#include "Backend/FileLockError.h"
#include "Backend/Service/ProcessMode.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

// For refused command lines just the first two fields are given; the others keep default values
// that the test does not look at.
struct OptionCase {
  std::vector<std::string> arguments;
  bool accepted;
  std::string socketLocationOut;
  bool testMode;
  bool removeDomains;
};

class BackendMainOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(BackendMainOptionsTest, ParsesOrRefuses) {
  const OptionCase& c = GetParam();
  // The first entry stands for the program name, which parsing skips.
  std::vector<const char*> argv{"Backend"};
  for (const auto& argument : c.arguments) {
    // Only pointers are stored; the strings belong to the test parameter and outlive the call.
    argv.push_back(argument.c_str());
  }
  auto parsed = BackendMain::parse(static_cast<int>(argv.size()), argv.data());
  if (!c.accepted) {
    // Parsing yields either the command or an exit code, and for refused options that code must
    // not be 0, which would signal success.
    ASSERT_TRUE(std::holds_alternative<int>(parsed));
    EXPECT_NE(std::get<int>(parsed), 0);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<BackendMain>(parsed));
  const auto& command = std::get<BackendMain>(parsed);
  EXPECT_EQ(command.socketLocationOut, c.socketLocationOut);
  EXPECT_EQ(command.testMode, c.testMode);
  EXPECT_EQ(command.removeDomains, c.removeDomains);
  // Parsing takes no lock; the descriptor stays at -1 until findSocketLocation() has chosen a
  // slot.
  EXPECT_EQ(command.lockFd, -1);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, BackendMainOptionsTest,
    ::testing::Values(OptionCase{{}, true, "", false, false},
                      OptionCase{{"--test-mode", "true"}, true, "", true, false},
                      OptionCase{{"--test-mode", "false"}, true, "", false, false},
                      OptionCase{{"-r", "true"}, true, "", false, true},
                      OptionCase{{"--remove-domains", "true"}, true, "", false, true},
                      OptionCase{
                          {"--socket-location-out", "/tmp/loc"}, true, "/tmp/loc", false, false},
                      OptionCase{{"--test-mode"}, false}, OptionCase{{"--test-mode", "yes"}, false},
                      OptionCase{{"--test-mode", "1"}, false}, OptionCase{{"-r"}, false},
                      OptionCase{{"--socket-location-out"}, false},
                      OptionCase{{"--no-such-option", "x"}, false}, OptionCase{{"stray"}, false}),
    [](const ::testing::TestParamInfo<OptionCase>& info) {
      // Test names are derived from the arguments, so two cases with the same arguments would
      // clash.
      std::string line;
      for (const auto& argument : info.param.arguments) line += argument + " ";
      return test::testCaseName(line.empty() ? "no options" : line);
    });

struct SlotCase {
  const char* name;
  std::vector<int> socketFiles;  // slots whose socket file exists
  std::vector<int> liveSlots;    // slots whose pid file another instance holds locked
  int expectedSlot;
};

class FindSocketLocationTest : public ::testing::TestWithParam<SlotCase> {
 protected:
  test::TemporaryFolder container;

  std::filesystem::path slotFile(int n, const std::string& suffix = "") const {
    return container.path() / ("s-" + std::to_string(n) + suffix);
  }
};

TEST_P(FindSocketLocationTest, ChoosesTheFirstSlotNotHeldByALiveInstance) {
  const SlotCase& c = GetParam();
  for (int n : c.socketFiles) {
    std::ofstream(slotFile(n)) << "";
    // Leftover text of eight digits without a lock, as a dead instance leaves it; it must neither
    // block the slot nor survive in the file.
    std::ofstream(slotFile(n, ".pid")) << "99999999";
  }
  // The descriptors stay open during the search, because closing one would release its lock and
  // free the slot.
  std::vector<int> held;
  for (int n : c.liveSlots) {
    held.push_back(openPidLockFile(slotFile(n, ".pid")));
  }

  BackendMain command;
  auto socketPath = command.findSocketLocation(container.path());

  EXPECT_EQ(socketPath, slotFile(c.expectedSlot));
  // The prefix comes from a free function, so the choice is also kept outside the command object.
  EXPECT_EQ(socketSlotPrefix(), std::to_string(c.expectedSlot) + "-");
  ASSERT_NE(command.lockFd, -1);
  // Comparing the whole content shows that the old pid was replaced and no digits of it remain.
  EXPECT_EQ(test::readWholeFile(slotFile(c.expectedSlot, ".pid")), std::to_string(::getpid()));
  // A second opening fails even within the same process, which is also what lets this test stand
  // in for other instances.
  EXPECT_THROW(openPidLockFile(slotFile(c.expectedSlot, ".pid")), FileLockError)
      << "the chosen slot's pid file stays locked";
  ::close(command.lockFd);
  for (int fd : held) {
    ::close(fd);
  }
}

// With slots 0 and 2 locked and socket files for 0 to 2, the search passes 0 and takes 1. A locked
// slot 0 without a socket file is passed over as well, since its owner may not have bound it yet.
INSTANTIATE_TEST_SUITE_P(
    Slots, FindSocketLocationTest,
    ::testing::Values(SlotCase{"EmptyContainer", {}, {}, 0}, SlotCase{"LiveSlotZero", {0}, {0}, 1},
                      SlotCase{"StaleSlotZeroIsReused", {0}, {}, 0},
                      SlotCase{"TwoLiveSlots", {0, 1}, {0, 1}, 2},
                      SlotCase{"SlotZeroChosenButNotBoundYet", {}, {0}, 1},
                      SlotCase{"StaleSlotBetweenLiveOnes", {0, 1, 2}, {0, 2}, 1}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// The folder does not exist, so no slot's pid file can be created. Treating that like a held lock
// would try the next number for ever.
TEST(FindSocketLocationFailureTest, AContainerWithoutPidFilesIsAnErrorNotAnEndlessSearch) {
  test::TemporaryFolder folder;
  BackendMain command;
  EXPECT_THROW(command.findSocketLocation(folder.path() / "missing"), FileLockError);
  EXPECT_EQ(command.lockFd, -1);
}

}  // namespace
}  // namespace vx
