#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Platform/SecretStore.h"

namespace vx::platform {
namespace {

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/secretstore-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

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
  EXPECT_EQ(store.find("svc", "other group").status, SecretStore::itemNotFound);
  EXPECT_EQ(store.add("svc", "group", secret_), SecretStore::duplicateItem);
  EXPECT_EQ(store.remove("svc", "group"), SecretStore::success);
  EXPECT_EQ(store.find("svc", "group").status, SecretStore::itemNotFound);
  EXPECT_EQ(store.remove("svc", "group"), SecretStore::itemNotFound);
}

TEST_F(SecretStoreTest, NamesCannotLeaveTheFolder) {
  const SecretStore store(root_ / "keychain");
  EXPECT_EQ(store.itemFile("../../etc", "/x").parent_path(), store.folder());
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
  EXPECT_EQ(store.find("svc", "group").status, SecretStore::insecureItem);
  EXPECT_EQ(store.add("svc", "other", secret_), SecretStore::insecureItem);
  ::chmod(store.folder().c_str(), 0700);

  // A link planted in place of an item is never followed.
  { std::ofstream(root_ / "elsewhere") << "planted"; }
  ::chmod((root_ / "elsewhere").c_str(), 0600);
  ASSERT_EQ(::symlink((root_ / "elsewhere").c_str(), store.itemFile("svc", "linked").c_str()), 0);
  EXPECT_EQ(store.find("svc", "linked").status, SecretStore::insecureItem);

  // Nor is a named pipe waited on until someone writes to it.
  ASSERT_EQ(::mkfifo(store.itemFile("svc", "pipe").c_str(), 0600), 0);
  EXPECT_EQ(store.find("svc", "pipe").status, SecretStore::insecureItem);
}

}  // namespace
}  // namespace vx::platform
