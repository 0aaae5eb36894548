/*
 * Runs KeychainHelper::initKey against a secret store in a fresh temporary folder and checks where
 * the returned key comes from: memory, the stored item or a newly made one. Tests plant an item or
 * let initKey make one, then judge the outcome by the item's text, the captured log and the
 * exception. An item is a key sealed under a wrapping key and then base64 encoded. The helper
 * keeps its key between calls, so a test that wants the store read again has to drop that key
 * first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "Common/Utilities/KeychainHelper.h"
#include "Common/Utilities/KeychainHelperConfig.h"
#include "Platform/AesGcm.h"
#include "Platform/Base64.h"
#include "Platform/SecretStore.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

class KeychainHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/keychain-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    container_ = pattern;
    ::setenv("CORVEXA_CONTAINER_DIR", container_.c_str(), 1);
    // A key left in memory by an earlier test would be returned without a look at this test's
    // container.
    KeychainHelper::forgetCachedKeyForTesting();
  }
  void TearDown() override {
    KeychainHelper::forgetCachedKeyForTesting();
    std::filesystem::remove_all(container_);
  }

  platform::SecretStore store() const {
    return platform::SecretStore(container_ / KeychainHelperConfig::secretStoreFolderName);
  }
  std::optional<std::string> itemText() const {
    const auto found = store().find(KeychainHelper::service(), KeychainHelper::accessGroup());
    if (found.status != platform::SecretStore::success) {
      return std::nullopt;
    }
    return std::string(found.data.begin(), found.data.end());
  }
  // Removes first because adding over an existing item fails; the removal's result is ignored, as
  // there may be nothing to remove.
  void putItem(const std::string& text) const {
    store().remove(KeychainHelper::service(), KeychainHelper::accessGroup());
    const std::vector<std::uint8_t> data(text.begin(), text.end());
    ASSERT_EQ(store().add(KeychainHelper::service(), KeychainHelper::accessGroup(), data),
              platform::SecretStore::success);
  }
  static std::string sealedKeyItem(const platform::AesGcmKey& wrapping,
                                   const platform::AesGcmKey& key) {
    return platform::Base64::encode(platform::AesGcm::seal(wrapping, key.bytes()).combined());
  }
  // The inner braces close the stream, so the text is on disk before the mode changes; chmod then
  // sets the exact mode, whatever the umask.
  void writeWrappingKeyFile(const std::string& text, mode_t mode) const {
    const auto file = container_ / KeychainHelperConfig::wrappingKeyFileName;
    { std::ofstream(file) << text << "\n"; }
    ::chmod(file.c_str(), mode);
  }
  static void expectWorkingKey(const platform::AesGcmKey& key) {
    const std::vector<std::uint8_t> text{'p', 'w'};
    EXPECT_EQ(platform::AesGcm::open(key, platform::AesGcm::seal(key, text)), text);
  }

  std::filesystem::path container_;
  testing::LogLinesCapture log_;
};

TEST_F(KeychainHelperTest, FirstUseMakesAnItemOfEightyCharactersAndAWorkingKey) {
  const auto key = KeychainHelper::initKey(true);
  EXPECT_EQ(log_.count("Cannot get keychain password: Error getting keychain item: -25300"), 1u);
  EXPECT_EQ(log_.count("Setting new keychain password"), 1u);
  const auto text = itemText();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 80u);
  expectWorkingKey(key);
  // The item opens under the product's wrapping key to the very key returned.
  const auto wrapping = KeychainHelperConfig::wrappingKey(std::nullopt);
  const auto opened =
      platform::AesGcm::open(wrapping, platform::makeSealedBox(*platform::Base64::decode(*text)));
  EXPECT_EQ(platform::AesGcmKey(opened), key);
}

TEST_F(KeychainHelperTest, SecondCallComesFromMemory) {
  const auto first = KeychainHelper::initKey(true);
  // With the item gone from the store, an equal key can only have come from memory.
  ASSERT_EQ(store().remove(KeychainHelper::service(), KeychainHelper::accessGroup()),
            platform::SecretStore::success);
  log_.clear();
  EXPECT_EQ(KeychainHelper::initKey(true), first);
  EXPECT_FALSE(itemText().has_value());
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(KeychainHelperTest, StoredKeyIsReadBackInALaterProcess) {
  const auto first = KeychainHelper::initKey(true);
  // Dropping the key stands in for a new process; the empty log then shows that the item was read
  // without a warning or a replacement.
  KeychainHelper::forgetCachedKeyForTesting();
  log_.clear();
  EXPECT_EQ(KeychainHelper::initKey(true), first);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(KeychainHelperTest, UnusableItemIsReplacedByANewKey) {
  const auto wrapping = KeychainHelperConfig::wrappingKey(std::nullopt);
  // The cases fail at different steps: the first at base64 decoding, the 27 bytes on the size of
  // the sealed box, and the other two at authentication, after decoding well.
  const struct {
    const char* what;
    std::string item;
    std::string warning;
  } cases[] = {
      {"not base64", "not base64!", "Error base64 decoding keychain password"},
      {"other wrapping key",
       sealedKeyItem(platform::AesGcmKey::random(), platform::AesGcmKey::random()),
       "Error unsealing keychain password: AES-GCM error: authentication failure"},
      {"27 bytes", platform::Base64::encode(std::vector<std::uint8_t>(27, 7)),
       "Error unsealing keychain password: AES-GCM error: incorrect parameter size"},
      {"tampered",
       [&] {
         auto text = sealedKeyItem(wrapping, platform::AesGcmKey::random());
         // Swapping in 'A' or 'B' guarantees a different character that is still valid base64.
         // Character 20 opens the sixth group of four, so the change lands in byte 15 of the
         // sealed box and is noticed by authentication, not by decoding.
         text[20] = text[20] == 'A' ? 'B' : 'A';
         return text;
       }(),
       "Error unsealing keychain password: AES-GCM error: authentication failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise the key made in the previous round would be returned and this round's item not
    // read.
    KeychainHelper::forgetCachedKeyForTesting();
    putItem(c.item);
    log_.clear();
    const auto key = KeychainHelper::initKey(true);
    EXPECT_EQ(log_.count(c.warning), 1u);
    EXPECT_EQ(log_.count("Setting new keychain password"), 1u);
    const auto replaced = itemText();
    ASSERT_TRUE(replaced.has_value());
    EXPECT_NE(*replaced, c.item);
    EXPECT_EQ(replaced->size(), 80u);
    expectWorkingKey(key);
  }
}

TEST_F(KeychainHelperTest, WithoutRepairAnUnusableItemFails) {
  putItem("not base64!");
  try {
    KeychainHelper::initKey(false);
    FAIL() << "no failure";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Cannot base64 decode token in keychain");
  }
  EXPECT_EQ(itemText(), "not base64!");
}

TEST_F(KeychainHelperTest, ItemOthersCanReadIsNeitherUsedNorOverwritten) {
  putItem(sealedKeyItem(KeychainHelperConfig::wrappingKey(std::nullopt),
                        platform::AesGcmKey::random()));
  // The mode alone makes a sound item unacceptable. The lookup is refused with -25293, and since
  // the item still holds its place, adding a new one fails with -25299, so initKey throws even
  // though repair is allowed.
  const auto item = store().itemFile(KeychainHelper::service(), KeychainHelper::accessGroup());
  ::chmod(item.c_str(), 0644);
  try {
    KeychainHelper::initKey(true);
    FAIL() << "no failure";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Error adding item to key chain: -25299");
  }
  EXPECT_EQ(log_.count("Cannot get keychain password: Error getting keychain item: -25293"), 1u);
  EXPECT_EQ(log_.count("Error getting item from keychain: Error adding item to key chain: -25299"),
            1u);
}

TEST_F(KeychainHelperTest, ConfiguredWrappingKeyOpensItemsSealedUnderIt) {
  const auto configured = platform::AesGcmKey::random();
  const auto settingsKey = platform::AesGcmKey::random();
  writeWrappingKeyFile(platform::Base64::encode(configured.bytes()), 0600);
  putItem(sealedKeyItem(configured, settingsKey));
  EXPECT_EQ(KeychainHelper::initKey(true), settingsKey);
  for (const auto& line : log_.lines()) {
    EXPECT_EQ(line.find(platform::Base64::encode(configured.bytes())), std::string::npos) << line;
  }
}

TEST_F(KeychainHelperTest, UnusableWrappingKeyConfigurationFailsWithoutReplacingTheItem) {
  const struct {
    const char* what;
    std::string text;
    mode_t mode;
    bool namedPipe;  // in place of the file, nobody writing to it
  } cases[] = {
      {"readable by others", platform::Base64::encode(platform::AesGcmKey::random().bytes()), 0644,
       false},
      {"not a key", "c2hvcnQ=", 0600, false},
      {"a named pipe", "", 0600, true},
  };
  // This item opens when no wrapping key is configured, so quietly falling back to that key would
  // make initKey succeed and the test fail.
  const std::string item =
      sealedKeyItem(KeychainHelperConfig::wrappingKey(std::nullopt), platform::AesGcmKey::random());
  const auto file = container_ / KeychainHelperConfig::wrappingKeyFileName;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    putItem(item);
    // Clears the previous round's file, since mkfifo fails on a name that exists.
    std::filesystem::remove(file);
    if (c.namedPipe) {
      // A plain blocking open for reading would wait here for a writer, so this round also checks
      // that initKey returns at all.
      ASSERT_EQ(::mkfifo(file.c_str(), c.mode), 0);
    } else {
      writeWrappingKeyFile(c.text, c.mode);
    }
    EXPECT_ANY_THROW(KeychainHelper::initKey(true));
    EXPECT_EQ(itemText(), item);
  }
}

}  // namespace
}  // namespace vx
