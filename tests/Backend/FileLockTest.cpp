#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

#include "Backend/FileLock.h"
#include "Backend/FileLockError.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

TEST(FileLockTest, PidFileHoldsExactlyTheDigitsOfTheProcessId) {
  test::TemporaryFolder folder;
  const auto path = folder.path() / "s.pid";
  std::ofstream(path) << "123456789012345678\n";
  int fd = openPidLockFile(path);
  writePidToLockFile(fd);
  EXPECT_EQ(test::readWholeFile(path), std::to_string(::getpid()));
  ::close(fd);
}

TEST(FileLockTest, PidLockFailsAtOnceWhileHeldAndSucceedsAfterRelease) {
  test::TemporaryFolder folder;
  const auto path = folder.path() / "s.pid";
  int holder = openPidLockFile(path);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  try {
    openPidLockFile(path);
    ADD_FAILURE() << "a held pid file was locked twice";
  } catch (const FileLockError& error) {
    EXPECT_EQ(error.errorCase(), FileLockError::Case::OpenError);
    EXPECT_EQ(error.errorNumber(), EWOULDBLOCK);
    EXPECT_NE(std::string(error.what()).find("errno: " + std::to_string(EWOULDBLOCK)),
              std::string::npos);
  }
  ::close(holder);
  int second = openPidLockFile(path);
  EXPECT_GE(second, 0);
  ::close(second);
}

TEST(FileLockTest, SlotLockWaitsForTheHolder) {
  test::TemporaryFolder folder;
  const auto path = folder.path() / "lockf";
  auto first = std::make_unique<FileLock>(path);
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    FileLock second(path);
    acquired = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(acquired.load());
  first.reset();
  waiter.join();
  EXPECT_TRUE(acquired.load());
}

TEST(FileLockTest, OpenFailureCarriesErrno) {
  try {
    FileLock lock("/nonexistent-folder-of-vx/lockf");
    ADD_FAILURE() << "opened a file in a missing folder";
  } catch (const FileLockError& error) {
    EXPECT_EQ(error.errorNumber(), ENOENT);
  }
}

}  // namespace
}  // namespace vx
