/*
 * Exercises how a domain's settings are saved, sealed, read, overridden and deleted, against a
 * real SQLite store in a temporary container. Tests write and read through the service, and look
 * at the result a second time through a separate read-only connection that shows what the file
 * holds. Some damage a stored row or the keychain item in between to see how a read copes. The
 * override list, runtime ids, waiters and cached settings key are shared by the whole process, so
 * tests that need a cold start drop the cached key first, and teardown clears the override list.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fstream>
#include <future>

#include "Backend/Service/DomainRuntimeIds.h"
#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/PasswordRetryInformation.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/KeychainHelperConfig.h"
#include "Platform/Base64.h"
#include "Platform/SecretStore.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

struct RawRow {
  int key = 0;
  // The column's text as stored: base64 of the sealed bytes for a sealed row, the plain value
  // otherwise.
  std::string value;
  int encrypted = 0;
};

class ServiceSettingsTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    // The base opens the store that the domain is inserted into, so it has to run first.
    ServiceStoreFixture::SetUp();
    domain_ = addDomain("app#0");
  }
  void TearDown() override {
    // The override list outlives the store and is keyed by domain id. Clearing it here also covers
    // a test that stopped at a failed assertion before its own cleanup.
    OverrideSettingsHolder::shared().removeOverrideSettings(domain_.id());
    ServiceStoreFixture::TearDown();
  }

  // The rows as another reader of the file sees them.
  std::vector<RawRow> rawRows() const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(storeFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT "key", "value", encrypted FROM DbSetting ORDER BY id)", -1,
                       &query, nullptr);
    std::vector<RawRow> rows;
    while (sqlite3_step(query) == SQLITE_ROW) {
      // SQLite owns the column text and may free it at the next step, so it is copied into a
      // std::string here.
      rows.push_back({sqlite3_column_int(query, 0),
                      reinterpret_cast<const char*>(sqlite3_column_text(query, 1)),
                      sqlite3_column_int(query, 2)});
    }
    // A connection with an unfinalized statement refuses to close, so the statement goes first.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
  }
  // Puts `value` into the key's stored row as it stands, as a damaged store
  // would hold it; through a store step, as every change of the file is made.
  void rewriteStoredValue(Setting::SettingKey key, const std::string& value) const {
    step([&](platform::DomainModelContext& context) {
      const auto record = Service::getDbDomain(domain_.id(), context);
      // Each row is a copy, so the change reaches the store only through the upsert. Only the
      // value is replaced: the row's encrypted flag stays, and a later read therefore still tries
      // to decrypt it.
      for (auto row : context.fetchSettings(record.rowId)) {
        if (row.key == key) {
          row.value = value;
          context.upsertSetting(row);
        }
      }
      context.save();
    });
  }

  void save(std::vector<Setting> settings) {
    // Blocks until the step is finished, and rethrows its failure here, which the tests of failing
    // writes depend on.
    run(Service::saveSettings(domain_, std::move(settings)));
  }
  // The list can hold a key twice, once from a stored override row and once from the override
  // list; the map of byKey has one entry for a key.
  std::vector<Setting> read(bool decrypted) {
    return run(Service::getSettings(domain_, decrypted));
  }
  std::map<Setting::SettingKey, Setting> byKey(bool decrypted) {
    return run(Service::getSettingsByKey(domain_, decrypted));
  }

  Domain domain_;
};

const Setting::SettingKey sealedKeys[] = {Setting::PASSWORD, Setting::COOKIES, Setting::DEVAUTHCODE,
                                          Setting::CODE_2FA, Setting::PROXY_PASSWORD};

TEST_F(ServiceSettingsTest, SecretKeysAreStoredOnlySealedAndReadBackDecrypted) {
  const std::string secret = "pa$$ wörd";
  for (const auto key : sealedKeys) {
    // One save for each key, so the rows add up over several steps instead of arriving in one.
    save({setting(key, secret)});
  }
  save({setting(Setting::LOG_LEVEL, "debug"), setting(Setting::SERVERURL, "https://vx.example")});

  const auto rows = rawRows();
  // Five sealed keys and two plain ones.
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& row : rows) {
    const bool sealed = Service::isEncryptedKey(static_cast<Setting::SettingKey>(row.key));
    EXPECT_EQ(row.encrypted, sealed ? 1 : 0) << row.key;
    if (sealed) {
      const auto box = platform::Base64::decode(row.value);
      // Stops the test here, because the box is dereferenced right below.
      ASSERT_TRUE(box.has_value()) << row.value;
      // Sealing adds 28 bytes to the text. The secret has 10 bytes in UTF-8, as the ö takes two,
      // so the box has 38.
      EXPECT_EQ(box->size(), 12 + secret.size() + 16);
      EXPECT_EQ(row.value.find("pa$$"), std::string::npos);
    }
  }
  const auto decrypted = byKey(true);
  const auto stored = byKey(false);
  for (const auto key : sealedKeys) {
    EXPECT_EQ(decrypted.at(key).value(), secret) << key;
    // The flag tells how the row is stored, so it stays set even when the value handed out is
    // already decrypted.
    EXPECT_TRUE(decrypted.at(key).encrypted());
    EXPECT_NE(stored.at(key).value(), secret);
    EXPECT_TRUE(stored.at(key).encrypted());
  }
  EXPECT_EQ(decrypted.at(Setting::LOG_LEVEL).value(), "debug");
  EXPECT_FALSE(decrypted.at(Setting::LOG_LEVEL).encrypted());
}

TEST_F(ServiceSettingsTest, TestModeSealsNothing) {
  // The fixture turns test mode off again in teardown, so it does not leak into the next test.
  setTestMode(true);
  save({setting(Setting::PASSWORD, "plain")});
  const auto rows = rawRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value, "plain");
  EXPECT_EQ(rows[0].encrypted, 0);
  // Asking for decrypted values does no harm here: the row is not flagged, so its text is returned
  // as it is.
  EXPECT_FALSE(byKey(true).at(Setting::PASSWORD).encrypted());
}

TEST_F(ServiceSettingsTest, ReadAfterSaveSeesTheNewValueAndFlags) {
  Setting first = setting(Setting::SERVERURL, "https://old.example");
  first.set_fromrmc(true);
  save({first, setting(Setting::LOG_LEVEL, "trace")});
  Setting second = setting(Setting::SERVERURL, "https://new.example");
  second.set_fromdefault(true);
  // Saving a key again replaces its row together with its flags. They are not merged: fromrmc was
  // set by the first save and is gone after the second, which did not set it.
  save({second});
  const auto settings = byKey(false);
  EXPECT_EQ(settings.at(Setting::SERVERURL).value(), "https://new.example");
  EXPECT_TRUE(settings.at(Setting::SERVERURL).fromdefault());
  EXPECT_FALSE(settings.at(Setting::SERVERURL).fromrmc());
  // Three settings were saved, but two of them share a key and so share a row.
  EXPECT_EQ(rawRows().size(), 2u);
  // The order of first storage is kept.
  EXPECT_EQ(read(false)[0].key(), Setting::SERVERURL);
}

// Two writers each save a pair of keys in one step, over and over, while
// readers on other threads read: a read shows both keys of a pair from the
// same save, never an older save than the last one its writer had finished
// before the read began, and nothing of a save that failed (every tenth save
// fails after its first row, and is rolled back). The reads go through the
// rows kept in memory between saves.
TEST_F(ServiceSettingsTest, ReadsBesideConcurrentWritersSeeWholeSavesAndEveryFinishedOne) {
  constexpr int savesPerWriter = 60;
  constexpr int readers = 3;
  struct Writer {
    Setting::SettingKey first;
    Setting::SettingKey second;
    // The number of the writer's last completed save. It is atomic because the readers load it
    // from other pool threads while the writer stores it.
    std::atomic<int> finished{0};
  };
  std::array<Writer, 2> writers{Writer{Setting::PROFILENAME, Setting::SERVERURL},
                                Writer{Setting::LOG_LEVEL, static_cast<Setting::SettingKey>(41)}};
  // The captures live in the lambda object and not in the coroutine's frame, so the named lambda
  // has to outlive each coroutine started from it. The test waits for all of them before it
  // returns.
  const auto write = [this](Writer& writer) -> boost::asio::awaitable<void> {
    for (int n = 1; n <= savesPerWriter; ++n) {
      if (n % 10 == 0) {
        // The sealed value is not text: the step fails after storing the first row.
        std::vector<Setting> failing{setting(writer.first, "-1"),
                                     setting(Setting::PASSWORD, "\xff")};
        auto save = Service::saveSettings(domain_, std::move(failing));
        bool failed = false;
        try {
          co_await std::move(save);
        } catch (const std::exception&) {
          failed = true;
        }
        // The ASSERT macros contain a plain return, which a coroutine does not allow, so the
        // failure is recorded and the writer goes on.
        EXPECT_TRUE(failed);
      }
      std::vector<Setting> pair{setting(writer.first, std::to_string(n)),
                                setting(writer.second, std::to_string(n))};
      auto save = Service::saveSettings(domain_, std::move(pair));
      co_await std::move(save);
      // Raised only after the save has completed. Raising it earlier would let a reader demand a
      // value that is not in the store yet.
      writer.finished = n;
    }
  };
  struct Seen {
    int reads = 0;
    // Collected instead of checked on the spot, so the main thread can report everything a reader
    // saw in one comparison.
    std::vector<std::string> faults;
  };
  const auto readUntilDone = [&]() -> boost::asio::awaitable<Seen> {
    Seen seen;
    while (writers[0].finished < savesPerWriter || writers[1].finished < savesPerWriter) {
      // Must be taken before the read starts. With a floor of 7 the read may give 7 or 8 but not
      // 6; a floor taken afterwards could already be 8 for a read that rightly gave 7.
      std::array<int, 2> floor{writers[0].finished, writers[1].finished};
      auto read = Service::getSettingValues(domain_, false);
      const auto values = co_await std::move(read);
      ++seen.reads;
      for (std::size_t w = 0; w < writers.size(); ++w) {
        const auto valueOf = [&](Setting::SettingKey key) {
          const auto found = values.find(key);
          // A key with no row yet counts as save 0, the same number the writer's counter starts
          // with, so reads before the first save pass both checks.
          return found == values.end() ? 0 : std::stoi(found->second);
        };
        const int first = valueOf(writers[w].first);
        const int second = valueOf(writers[w].second);
        if (first != second) {
          seen.faults.push_back("half a save: " + std::to_string(first) + " beside " +
                                std::to_string(second));
        }
        if (first < floor[w]) {
          seen.faults.push_back("save " + std::to_string(floor[w]) + " had finished, read " +
                                std::to_string(first));
        }
      }
      // However few threads the pool has, the writers go on between reads.
      const auto executor = co_await boost::asio::this_coro::executor;
      co_await boost::asio::post(executor, boost::asio::use_awaitable);
    }
    co_return seen;
  };
  std::vector<std::future<Seen>> reads;
  // The readers are queued ahead of the writers so that they find saves still to come. One that
  // began after both writers had finished would leave its loop at once with no read and fail the
  // count below.
  for (int r = 0; r < readers; ++r) {
    reads.push_back(
        boost::asio::co_spawn(platform::poolExecutor(), readUntilDone(), boost::asio::use_future));
  }
  auto firstWriter =
      boost::asio::co_spawn(platform::poolExecutor(), write(writers[0]), boost::asio::use_future);
  auto secondWriter =
      boost::asio::co_spawn(platform::poolExecutor(), write(writers[1]), boost::asio::use_future);
  // Waiting on the writers first also rethrows anything that ended one early. The readers stop by
  // themselves once both counters have reached 60.
  firstWriter.get();
  secondWriter.get();
  for (auto& finished : reads) {
    const Seen seen = finished.get();
    EXPECT_GT(seen.reads, 0);
    EXPECT_EQ(seen.faults, std::vector<std::string>{});
  }
  const auto values = run(Service::getSettingValues(domain_, false));
  // At n = 60 the failing save comes before the good one, so the last value stored is 60 and not
  // -1.
  EXPECT_EQ(values.at(Setting::PROFILENAME), std::to_string(savesPerWriter));
  EXPECT_EQ(values.at(Setting::LOG_LEVEL), std::to_string(savesPerWriter));
}

TEST_F(ServiceSettingsTest, SettingsSurviveARestart) {
  save({setting(Setting::PASSWORD, "secret"), setting(Setting::PROFILENAME, "ann")});
  // Without this the password could be opened with the key still in memory. Dropping it makes the
  // read depend on the stored keychain item, just as reopening makes it depend on the store file.
  KeychainHelper::forgetCachedKeyForTesting();
  reopenStore();
  const auto values = run(Service::getSettingValues(domain_, true));
  EXPECT_EQ(values.at(Setting::PASSWORD), "secret");
  EXPECT_EQ(values.at(Setting::PROFILENAME), "ann");
}

TEST_F(ServiceSettingsTest, DamagedSealedValueReadsBackEmptyWithOneErrorLine) {
  // Each value breaks at another point: text that is not base64, no text, 3 decoded bytes where
  // sealing alone adds 28, and 40 bytes, which are long enough but were never sealed with the key.
  const std::string cases[] = {"not base64!", "", "AAAA",
                               platform::Base64::encode(std::vector<std::uint8_t>(40, 1))};
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged);
    // Saves a good password again in each round, so the damage of the previous round is
    // overwritten.
    save({setting(Setting::PASSWORD, "secret"), setting(Setting::PROFILENAME, "ann")});
    rewriteStoredValue(Setting::PASSWORD, damaged);
    // Earlier rounds have logged the same line, so the count of one holds only from an empty log.
    log_.clear();
    const auto settings = byKey(true);
    EXPECT_EQ(settings.at(Setting::PASSWORD).value(), "");
    EXPECT_TRUE(settings.at(Setting::PASSWORD).encrypted());
    // One unreadable value does not spoil the read: the other settings still come back.
    EXPECT_EQ(settings.at(Setting::PROFILENAME).value(), "ann");
    EXPECT_EQ(log_.count("getSettings: Error decrypting setting password: "), 1u);
  }
  // A cut sealed value fails the same way.
  save({setting(Setting::COOKIES, "jar")});
  const auto sealed = byKey(false).at(Setting::COOKIES).value();
  // Sealed, the three letters take 31 bytes, which is 44 characters in padded base64. Without the
  // last four, 40 characters remain that still decode, but to 30 bytes, so it is the opening of
  // the box that fails.
  rewriteStoredValue(Setting::COOKIES, sealed.substr(0, sealed.size() - 4));
  EXPECT_EQ(byKey(true).at(Setting::COOKIES).value(), "");
}

TEST_F(ServiceSettingsTest, UnusableKeychainItemLeavesSealedSettingsEmptyOrFailsTheWrite) {
  const platform::SecretStore keychain(container_ / KeychainHelperConfig::secretStoreFolderName);
  // The item's path is built from the same service and access group that the helper uses, so the
  // test changes the very file the settings key is kept in.
  const auto item = keychain.itemFile(KeychainHelper::service(), KeychainHelper::accessGroup());
  save({setting(Setting::PASSWORD, "secret")});

  // A damaged item is replaced by a new key: what was sealed before reads back empty.
  KeychainHelper::forgetCachedKeyForTesting();
  { std::ofstream(item, std::ios::trunc) << "damaged"; }
  // The cached key was dropped before the item was overwritten; otherwise the next read would use
  // the copy in memory and not notice the damage.
  log_.clear();
  EXPECT_EQ(byKey(true).at(Setting::PASSWORD).value(), "");
  EXPECT_EQ(log_.count("Error base64 decoding keychain password"), 1u);
  // The read makes the new key and then fails to open the old value with it, so both lines appear
  // for a single read.
  EXPECT_EQ(log_.count("getSettings: Error decrypting setting password: "), 1u);
  save({setting(Setting::PASSWORD, "again")});
  // What is sealed with the replacement key can be read again, so the domain recovers once the
  // password is saved anew.
  EXPECT_EQ(byKey(true).at(Setting::PASSWORD).value(), "again");

  // An item others could read is never used: reads give empty values, writes fail.
  KeychainHelper::forgetCachedKeyForTesting();
  ::chmod(item.c_str(), 0644);
  // The key was dropped again before the mode changed, so this read has to go to the item, which
  // group and others can now read.
  log_.clear();
  EXPECT_EQ(byKey(true).at(Setting::PASSWORD).value(), "");
  EXPECT_EQ(log_.count("getSettings: Error decrypting setting password: Error adding item to key "
                       "chain: -25299"),
            1u);
  try {
    save({setting(Setting::COOKIES, "jar")});
    // FAIL returns from the test instead of throwing, so the handler below does not catch it.
    FAIL() << "no failure";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Error adding item to key chain: -25299");
  }
  // Sealing failed, so no row was left behind, not even an empty or unsealed one.
  EXPECT_EQ(byKey(false).count(Setting::COOKIES), 0u);
}

TEST_F(ServiceSettingsTest, EmptyDomainReadsOnlyTheBuiltInDefaults) {
  const auto settings = read(false);
  // The defaults appear in a read although no row exists for them.
  ASSERT_EQ(settings.size(), 2u);
  const auto values = byKey(false);
  EXPECT_EQ(values.at(Setting::LOCK_ON_OPEN).value(), "1");
  EXPECT_EQ(values.at(Setting::NETWORK_SHARE_SYNC_INTERVAL_S).value(), "600");
  for (const auto& s : settings) {
    EXPECT_TRUE(s.fromdefault());
    EXPECT_FALSE(s.overridden() || s.encrypted() || s.fromrmc());
  }
  // A stored row takes the place of the default with its key, so the list still has two entries,
  // and this one no longer counts as a default.
  save({setting(Setting::LOCK_ON_OPEN, "0")});
  const auto afterSave = read(false);
  EXPECT_EQ(afterSave.size(), 2u);
  EXPECT_EQ(byKey(false).at(Setting::LOCK_ON_OPEN).value(), "0");
  EXPECT_FALSE(byKey(false).at(Setting::LOCK_ON_OPEN).fromdefault());
}

// The display name reads the settings view, where the override list wins
// over a stored override row of the same key.
TEST_F(ServiceSettingsTest, DisplayNameTakesTheServerOfTheOverrideList) {
  OverrideSettingsHolder::shared().setOverrideSettings(
      domain_.id(), {{Setting::SERVERURL, "https://managed.example"}});
  Setting stored = setting(Setting::SERVERURL, "https://stored.example");
  // Marked as an override, the row stays in the settings view next to the entry of the list, so
  // there really are two servers to choose from.
  stored.set_overridden(true);
  save({setting(Setting::PROFILENAME, "alice"), stored});
  // The name is the profile name, an @ and the host of the server URL without its scheme.
  EXPECT_EQ(run(Service::setDomainDisplayName(domain_)), "alice@managed.example");
  // The name is also saved as a setting of the domain, not just returned.
  EXPECT_EQ(run(Service::getSettingValues(domain_, false)).at(Setting::DOMAIN_DISPLAY_NAME),
            "alice@managed.example");
  OverrideSettingsHolder::shared().removeOverrideSettings(domain_.id());
}

TEST_F(ServiceSettingsTest, OverrideListWinsOverStoredRows) {
  OverrideSettingsHolder::shared().setOverrideSettings(domain_.id(),
                                                       {{Setting::LOG_LEVEL, "debug"}});
  const struct {
    const char* what;
    bool storedOverride;
    // A plain row gives way to the override list, leaving one entry. A row stored as an override
    // is kept and the list's entry follows it, making two.
    std::size_t entriesOfKey;
  } cases[] = {{"stored plainly", false, 1}, {"stored as override", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Setting stored = setting(Setting::LOG_LEVEL, "trace");
    stored.set_overridden(c.storedOverride);
    // The second round replaces the row of the first, so its two entries do not come from two
    // rows.
    save({stored});
    std::vector<Setting> ofKey;
    for (const auto& s : read(false)) {
      if (s.key() == Setting::LOG_LEVEL) {
        ofKey.push_back(s);
      }
    }
    ASSERT_EQ(ofKey.size(), c.entriesOfKey);
    // The entry of the override list comes last. A map filled in order therefore ends up with its
    // value, as the checks on the maps below confirm.
    EXPECT_EQ(ofKey.back().value(), "debug");
    EXPECT_TRUE(ofKey.back().overridden() && ofKey.back().fromdefault());
    if (c.storedOverride) {
      EXPECT_EQ(ofKey.front().value(), "trace");
    }
    EXPECT_EQ(run(Service::getSettingValues(domain_, false)).at(Setting::LOG_LEVEL), "debug");
    const auto info = run(Service::getSettingInfos(domain_, false)).at(Setting::LOG_LEVEL);
    EXPECT_EQ(info, (Service::SettingValEncAndOverrideInfo{"debug", false, true}));
  }
}

TEST_F(ServiceSettingsTest, MountedDomainReadsMountPointSocketAndRuntimeId) {
  const Domain mounted = addDomain("app#3");
  // A domain counts as mounted once the registry knows its name, and the manager asked for the
  // mount point below exists from then on.
  registry_->addDomain({"app#3", "ann@vx.example"});
  DomainRuntimeIds::shared().setRuntimeId(mounted.id(), "ruuid-1");
  const auto settings = run(Service::getSettingsByKey(mounted, false));
  EXPECT_EQ(settings.at(Setting::MOUNTPOINT).value(),
            registry_->manager("app#3")->userVisibleRootURL().string());
  // The socket path is the container followed by the number after the # in the domain's name, here
  // 3.
  EXPECT_EQ(settings.at(Setting::SOCKET).value(), (container_ / "3").string());
  EXPECT_EQ(settings.at(Setting::RUNTIME_UUID).value(), "ruuid-1");
  for (const auto key : {Setting::MOUNTPOINT, Setting::SOCKET, Setting::RUNTIME_UUID}) {
    const auto& s = settings.at(key);
    // These values are worked out at read time and not stored, so none of the flags that describe
    // a row's origin is set.
    EXPECT_FALSE(s.encrypted() || s.overridden() || s.fromdefault() || s.fromrmc()) << key;
  }
  EXPECT_EQ(log_.count("GetSettings ruuid ruuid-1"), 1u);
}

TEST_F(ServiceSettingsTest, EveryWriteAndDeleteWakesTheDomainsSettingsWaiters) {
  const auto waiters = settingsWaiters().acquireWaiters(domain_.id());
  const auto before = waiters->generation();
  save({});
  // An empty save changes no row but still counts as a write and wakes the waiters.
  EXPECT_EQ(waiters->generation(), before + 1);
  save({setting(Setting::PROFILENAME, "ann")});
  run(Service::deleteSettings(domain_, {}));
  run(Service::deleteSettings(domain_, {Setting::PROFILENAME}));
  // Two saves and two deletions since the start, including the save and the deletion that named no
  // key.
  EXPECT_EQ(waiters->generation(), before + 4);

  Domain unknown = domain_;
  unknown.set_id("not a domain");
  settingsWaiters().acquireWaiters(unknown.id());
  const auto unknownBefore = settingsWaiters().acquireWaiters(unknown.id())->generation();
  // The id resolves to no record, so the save throws, and a failed save must not wake anybody.
  EXPECT_ANY_THROW(run(Service::saveSettings(unknown, {})));
  EXPECT_EQ(settingsWaiters().acquireWaiters(unknown.id())->generation(), unknownBefore);
}

TEST_F(ServiceSettingsTest, SavedPasswordWakesTheRetryWaiterAndClearsFileProviderErrors) {
  const auto retryWaiter = PasswordRetryInformation::shared().waiter(domain_.id());
  const auto before = retryWaiter->generation();
  // No File Provider domain yet: the signals fail and the save still succeeds.
  save({setting(Setting::PASSWORD, "one")});
  EXPECT_EQ(retryWaiter->generation(), before + 1);
  registry_->addDomain({"app#0", "ann"});
  // Each password in the list is signalled by itself, even within one save: the generation goes
  // from 1 to 3 above the start, and the pair of error codes is resolved twice.
  save({setting(Setting::PASSWORD, "two"), setting(Setting::PASSWORD, "three")});
  EXPECT_EQ(retryWaiter->generation(), before + 3);
  // Only the second save shows here, because the domain was not registered during the first one.
  EXPECT_EQ(registry_->resolvedErrors("app#0"), (std::vector<int>{-1000, -1004, -1000, -1004}));
  // With a key given twice in one save, the later value wins.
  EXPECT_EQ(run(Service::getSettingValues(domain_, true)).at(Setting::PASSWORD), "three");
}

TEST_F(ServiceSettingsTest, FailedWriteStoresNoneOfItsRows) {
  const std::vector<Setting> settings = {setting(Setting::SERVERURL, "https://vx.example"),
                                         setting(Setting::PASSWORD, "\xff\xfe")};
  try {
    save(settings);
    FAIL() << "no failure";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Cannot encode string via .utf8");
  }
  // A further save that succeeds would also write out any row the failed step had left pending.
  // One row in the file proves that it was dropped.
  save({setting(Setting::PROFILENAME, "ann")});
  EXPECT_EQ(byKey(false).count(Setting::SERVERURL), 0u);
  EXPECT_EQ(rawRows().size(), 1u);
}

TEST_F(ServiceSettingsTest, DeletionRemovesTheKeysRowsOnly) {
  save({setting(Setting::PROFILENAME, "ann"), setting(Setting::SERVERURL, "https://vx.example")});
  // The second key has no row. Deleting it is not an error and does not stop the first from being
  // deleted.
  run(Service::deleteSettings(domain_, {Setting::PROFILENAME, Setting::CODE_2FA}));
  const auto settings = byKey(false);
  EXPECT_EQ(settings.count(Setting::PROFILENAME), 0u);
  EXPECT_EQ(settings.count(Setting::SERVERURL), 1u);
}

TEST_F(ServiceSettingsTest, KeysThisBuildDoesNotKnowKeepTheirNumber) {
  // The number is kept as it is, so a key without a name in the enum survives a save and a read.
  save({setting(static_cast<Setting::SettingKey>(15), "kept")});
  EXPECT_EQ(byKey(false).at(static_cast<Setting::SettingKey>(15)).value(), "kept");
  EXPECT_EQ(rawRows().at(0).key, 15);
}

TEST_F(ServiceSettingsTest, PrintedNamesAreLowerCamelCase) {
  // Words are split at underscores, and digits stay in place. URL keeps its capitals while UUID
  // becomes Uuid, and a number without a name is printed inside UNRECOGNIZED().
  const std::pair<Setting::SettingKey, const char*> cases[] = {
      {Setting::PASSWORD, "password"},
      {Setting::SERVER_LATENCY_NANOSECONDS, "serverLatencyNanoseconds"},
      {Setting::CODE_2FA, "code2fa"},
      {Setting::HAS_WEBSOCKET, "hasWebsocket"},
      {Setting::PROXY_SERVER_URL, "proxyServerURL"},
      {Setting::RUNTIME_UUID, "runtimeUuid"},
      {Setting::RMCID, "rmcid"},
      {Setting::NETWORK_SHARE_SYNC_INTERVAL_S, "networkShareSyncIntervalS"},
      {static_cast<Setting::SettingKey>(52), "UNRECOGNIZED(52)"}};
  for (const auto& [key, name] : cases) {
    EXPECT_EQ(Service::printedName(key), name);
  }
}

}  // namespace
}  // namespace vx
