/*
 * Exercises the file-backed secret store against a real temporary folder. The first tests walk one
 * item through add, find and remove and check how names map to files. Later ones loosen modes or
 * plant links and pipes to see items refused, and the last races eight threads over a single item.
 * The fixture gives each test its own root, and the store works in a subfolder of it that the
 * first add has to create.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <thread>

#include "Platform/SecretStore.h"

namespace vx::platform {
namespace {

class SecretStoreTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and is
  // copied to root_ only after the call has succeeded.
  void SetUp() override {
    char pattern[] = "/tmp/secretstore-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Uses lstat so that a link reports its own mode and not that of its target. The mask drops the
  // file type bits, leaving values such as 0600.
  static mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
  }

  std::filesystem::path root_;
  const std::vector<std::uint8_t> secret_{'s', 'e', 'c', 'r', 'e', 't'};
};

TEST_F(SecretStoreTest, ItemIsAddedFoundAndRemovedInAPrivateFolder) {
  const SecretStore store(root_ / "keychain");
  EXPECT_EQ(store.find("svc", "group").status, SecretStore::itemNotFound);
  ASSERT_EQ(store.add("svc", "group", secret_), SecretStore::success);
  EXPECT_EQ(modeOf(store.folder()), 0700u);
  EXPECT_EQ(modeOf(store.itemFile("svc", "group")), 0600u);
  const auto found = store.find("svc", "group");
  EXPECT_EQ(found.status, SecretStore::success);
  EXPECT_EQ(found.data, secret_);
  // The group is part of an item's identity: the same service under another group is a different
  // item.
  EXPECT_EQ(store.find("svc", "other group").status, SecretStore::itemNotFound);
  EXPECT_EQ(store.add("svc", "group", secret_), SecretStore::duplicateItem);
  EXPECT_EQ(store.remove("svc", "group"), SecretStore::success);
  EXPECT_EQ(store.find("svc", "group").status, SecretStore::itemNotFound);
  EXPECT_EQ(store.remove("svc", "group"), SecretStore::itemNotFound);
}

TEST_F(SecretStoreTest, NamesCannotLeaveTheFolder) {
  const SecretStore store(root_ / "keychain");
  // Slashes and dots in either name must not act as path components, so the item file still sits
  // directly in the store folder.
  EXPECT_EQ(store.itemFile("../../etc", "/x").parent_path(), store.folder());
  // Joining the two names with a bare plus sign would give "a+b+c" for both pairs, letting one
  // item pass for the other.
  EXPECT_NE(store.itemFile("a+b", "c"), store.itemFile("a", "b+c"));
}

TEST_F(SecretStoreTest, ItemsOthersCouldReadAreRefused) {
  const SecretStore store(root_ / "keychain");
  ASSERT_EQ(store.add("svc", "group", secret_), SecretStore::success);
  const auto item = store.itemFile("svc", "group");

  ::chmod(item.c_str(), 0644);
  EXPECT_EQ(store.find("svc", "group").status, SecretStore::insecureItem);
  ::chmod(item.c_str(), 0600);

  ::chmod(store.folder().c_str(), 0755);
  // The item itself is back at 0600 here, so the refusal can only come from the folder's mode.
  EXPECT_EQ(store.find("svc", "group").status, SecretStore::insecureItem);
  EXPECT_EQ(store.add("svc", "other", secret_), SecretStore::insecureItem);
  ::chmod(store.folder().c_str(), 0700);

  // A link planted in place of an item is never followed.
  { std::ofstream(root_ / "elsewhere") << "planted"; }
  ::chmod((root_ / "elsewhere").c_str(), 0600);
  // The target is a regular file with mode 0600, which leaves the link itself as the only ground
  // for refusal.
  ASSERT_EQ(::symlink((root_ / "elsewhere").c_str(), store.itemFile("svc", "linked").c_str()), 0);
  EXPECT_EQ(store.find("svc", "linked").status, SecretStore::insecureItem);

  // Nor is a named pipe waited on until someone writes to it.
  ASSERT_EQ(::mkfifo(store.itemFile("svc", "pipe").c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until a writer appears, so a store that did so
  // would hang here instead of failing.
  EXPECT_EQ(store.find("svc", "pipe").status, SecretStore::insecureItem);
}

// Processes that find no item at the same moment each add their own, as two
// backends sharing the store do on their first sealed write: exactly one wins,
// and the item then holds the winner's bytes, so that no process goes on with
// a secret that the store does not hold.
TEST_F(SecretStoreTest, ItemsAddedAtOnceLeaveExactlyTheWinnersBytes) {
  constexpr int writers = 8;
  for (int round = 0; round < 50; ++round) {
    // Sized up front with one slot per thread, so the writers need no lock; the joins below make
    // the results visible to the main thread.
    std::vector<SecretStore::Status> statuses(writers, SecretStore::success);
    // Holds every writer until all eight have built their store and data, so that the adds overlap
    // as closely as possible.
    std::latch go(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
      threads.emplace_back([&, i] {
        const SecretStore store(root_ / "keychain");
        // Each writer fills its 64 bytes with its own letter, 'a' to 'h', so a mixture of two
        // writers would match nobody's data.
        const std::vector<std::uint8_t> data(64, static_cast<std::uint8_t>('a' + i));
        go.arrive_and_wait();
        statuses[i] = store.add("svc", "group", data);
      });
    }
    for (auto& thread : threads) thread.join();

    const SecretStore store(root_ / "keychain");
    const auto found = store.find("svc", "group");
    ASSERT_EQ(found.status, SecretStore::success) << "round " << round;
    int winners = 0;
    for (int i = 0; i < writers; ++i) {
      if (statuses[i] == SecretStore::success) {
        ++winners;
        EXPECT_EQ(found.data, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>('a' + i)))
            << "round " << round;
      } else {
        EXPECT_EQ(statuses[i], SecretStore::duplicateItem) << "round " << round;
      }
    }
    ASSERT_EQ(winners, 1) << "round " << round;
    // Nothing of the losers stays behind beside the item.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.folder()),
                            std::filesystem::directory_iterator()),
              1)
        << "round " << round;
    // Empties the store for the next round, where a leftover item would turn every add into a
    // duplicate.
    ASSERT_EQ(store.remove("svc", "group"), SecretStore::success);
  }
}

}  // namespace
}  // namespace vx::platform
