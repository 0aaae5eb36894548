/*
 * Tests what the service derives from a server's answers: the version comparison, settings taken
 * from the system status, the initial sync anchor and the saved image paths. Apart from the
 * version comparison, the tests script replies on a fake server or store a status directly, run
 * one service coroutine and read back settings, requests and log lines. Several of them make a
 * request fail to show which failures are only logged and which reach the caller.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Backend/Service/CompareVersionStrings.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;
using Account = FakeVaultrixAccount;

TEST(CompareVersionStringsTest, ComparesTheNumbersOfThePieces) {
  struct Row {
    const char* a;
    const char* b;
    int expected;
  };
  // Versions are compared piece by piece, with a missing or non-numeric piece counting as 0, so
  // "23.261.a" equals "23.261". For the same reason "23.261rc" is lower: its second piece counts
  // as 0, not 261. Empty pieces are dropped, which makes "1..2" equal to "1.2".
  const Row rows[] = {{"23.261", "23.261", 0},    {"23.261.0", "23.261", 0},
                      {"23.261.a", "23.261", 0},  {"23.300", "23.261", 1},
                      {"24", "23.261", 1},        {"23.260.99", "23.261", -1},
                      {"23.261rc", "23.261", -1}, {"", "0", 0},
                      {"1..2", "1.2", 0},         {"+2.-1", "2", -1}};
  for (const Row& row : rows) {
    EXPECT_EQ(compareVersionStrings(row.a, row.b), row.expected) << row.a << " vs " << row.b;
  }
}

class ServerStatusSettingsTest : public testing::LoginRoadFixture {
 protected:
  std::shared_ptr<VaultrixREST> connectorOf(const Domain& domain) {
    return run(Service::getConnector(domain, settingsOf(domain), false, 0, false));
  }
  // The cookies of session "s0" are stored from the start, so the tests need no login step before
  // they talk to the server.
  Domain signedIn() {
    return accountDomain(account, Setting::UsernamePassword,
                         {{Setting::COOKIES, Account::cookiesValue(1, "s0")}});
  }

  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
};

TEST_F(ServerStatusSettingsTest, LockIconsFollowTheServerVersionAndAreNeverTurnedOff) {
  struct Row {
    const char* appVersion;
    std::optional<std::string> lockIcons;
  };
  // The setting is switched on from 23.261 upwards. Lower versions leave it absent instead of
  // writing a "0", and "23.261rc" counts as lower because of how its last piece is compared.
  const Row rows[] = {
      {"23.261", "1"}, {"23.260.99", std::nullopt}, {"", std::nullopt}, {"23.261rc", std::nullopt}};
  for (const Row& row : rows) {
    account.systemStatus(row.appVersion, "4", "Alice");
    // A new domain for each row keeps the "1" of the first row from showing up in the rows that
    // expect no setting.
    const auto domain = signedIn();
    run(Service::getSystemStatusAtStartupInternal(domain, connectorOf(domain)));
    EXPECT_EQ(settingOf(domain, Setting::LOCK_ICONS_ENABLED), row.lockIcons) << row.appVersion;
    EXPECT_EQ(SystemStatusHolder::shared().systemStatus(domain)->appVersion, row.appVersion);
  }

  // One domain sees 24.1 and then 22.0: the first switches the icons on, and the lower version
  // afterwards leaves the "1" in place.
  const auto domain = signedIn();
  account.systemStatus("24.1", "4", "Alice");
  run(Service::getSystemStatusAtStartupInternal(domain, connectorOf(domain)));
  account.systemStatus("22.0", "4", "Alice");
  run(Service::getSystemStatusAtStartupInternal(domain, connectorOf(domain)));
  EXPECT_EQ(settingOf(domain, Setting::LOCK_ICONS_ENABLED), "1");

  // A failed fetch keeps the status stored before.
  server.failNext(Account::statusPath, Fault::withStatus(403));
  run(Service::getSystemStatusAtStartupInternal(domain, connectorOf(domain)));
  EXPECT_EQ(SystemStatusHolder::shared().systemStatus(domain)->appVersion, "22.0");
  // The refused request ends up in the log alone; an exception that left the coroutine would have
  // come out of `run`.
  EXPECT_EQ(log_.count("Getting system status for " + domain.name() + " failed: "), 1u);
}

TEST_F(ServerStatusSettingsTest, SettingsComeFromTheStoredStatusOrTheirDefaults) {
  const auto withoutStatus = signedIn();
  // No status is stored for this domain, so the values below are the defaults. The two folder
  // names have none and stay absent.
  run(Service::setSettingsFromSystemStatusInternal(withoutStatus));
  auto settings = settingsOf(withoutStatus);
  EXPECT_EQ(settings[Setting::CALENDAR_TYPE], "gregorian");
  EXPECT_EQ(settings[Setting::DATE_FORMAT], "mmm dd, yyyy");
  EXPECT_EQ(settings[Setting::TIME_FORMAT], "h:mm A");
  EXPECT_EQ(settings[Setting::DISPLAY_NAME], "alice");
  EXPECT_EQ(settings[Setting::CURRENT_PROFILE], "alice");
  EXPECT_EQ(settings[Setting::DISALLOWED_FILE_EXTENSIONS], "");
  EXPECT_FALSE(settings.contains(Setting::TEAM_FOLDER_NAME));
  EXPECT_FALSE(settings.contains(Setting::NETWORK_SHARE_FOLDER_NAME));

  struct Row {
    bool teamFolderEnabled;
    std::string teamFolderName;
    std::string networkFolderName;
    std::optional<std::string> teamSetting;
    std::optional<std::string> networkSetting;
  };
  // The team folder needs both its flag and a name: the first row lacks the name, the second the
  // flag. The network folder depends on its name alone, so "Shares" is saved although the flag is
  // off.
  const Row rows[] = {{true, "", "", std::nullopt, std::nullopt},
                      {false, "Team", "Shares", std::nullopt, "Shares"},
                      {true, "Team", "", "Team", std::nullopt}};
  for (const Row& row : rows) {
    const auto domain = signedIn();
    VXSystemStatus status;
    status.displayName = "Alice A.";
    // Defaults stand in for a missing status, not for an empty field in a stored one, so
    // "gregorian" does not come back here.
    status.calendarType = "";
    status.teamFolderEnabled = row.teamFolderEnabled;
    status.teamFolderName = row.teamFolderName;
    status.networkFolderName = row.networkFolderName;
    SystemStatusHolder::shared().setSystemStatus(domain, status);
    run(Service::setSettingsFromSystemStatusInternal(domain));
    settings = settingsOf(domain);
    EXPECT_EQ(settings[Setting::DISPLAY_NAME], "Alice A.");
    EXPECT_EQ(settings[Setting::CALENDAR_TYPE], "") << "an empty text is taken as it is";
    EXPECT_EQ(settingOf(domain, Setting::TEAM_FOLDER_NAME), row.teamSetting);
    EXPECT_EQ(settingOf(domain, Setting::NETWORK_SHARE_FOLDER_NAME), row.networkSetting);
  }
}

TEST_F(ServerStatusSettingsTest, TheSyncAnchorIsTheLargestSyncIdOfTheServer) {
  struct Row {
    const char* name;
    std::string reply;
    std::int64_t anchor;
  };
  // A status set is a list separated by semicolons, in which each item pairs a side with a sync
  // id, as in "server,5;client,9".
  auto folder = [](const std::string& statusSet) {
    return "<syncfolder><name>/EXTERNAL/a</name><statusset>" + statusSet +
           "</statusset></syncfolder>";
  };
  const std::string allowed = "<syncfolders><meta><allowsync>1</allowsync></meta>";
  // Only items of the server count. In the last row these are 5 and 12, while the client's 9 is
  // ignored, so the anchor is 12. With syncing not allowed, or with no server item at all, the
  // anchor is -1, even where a "server,9" is present.
  const Row rows[] = {
      {"NotAllowed",
       "<syncfolders><meta><allowsync>0</allowsync></meta>" + folder("server,9") + "</syncfolders>",
       -1},
      {"NoServerItems", allowed + folder("client,9;local,4") + "</syncfolders>", -1},
      {"NoFolders", allowed + "</syncfolders>", -1},
      {"Largest", allowed + folder("server,5;client,9") + folder("server,12") + "</syncfolders>",
       12}};
  const auto domain = signedIn();
  for (const Row& row : rows) {
    account.sessionReply(Account::syncFoldersPath, FakeReply::xml(row.reply));
    EXPECT_EQ(run(Service::getInitialSyncAnchor(connectorOf(domain))), row.anchor) << row.name;
  }
}

TEST_F(ServerStatusSettingsTest, TheSyncFoldersAreAskedForTheSyncableSharesOrNone) {
  const auto domain = signedIn();
  // Only the first share carries the syncable flag; a share without the flag counts as not
  // syncable and is left out of the request.
  account.sessionReply(
      Account::listingPath,
      FakeReply::xml("<entries><meta><result>1</result></meta>"
                     "<entry><path>/EXTERNAL/open</path><isdatasyncable>1</isdatasyncable></entry>"
                     "<entry><path>/EXTERNAL/closed</path></entry></entries>"));
  run(Service::getInitialSyncAnchor(connectorOf(domain)));
  // Takes the latest request, because the second half of the test adds another one to the same
  // path.
  auto asked = server.requestsTo(Account::syncFoldersPath).back();
  EXPECT_EQ(asked.formValue("count"), "1");
  EXPECT_EQ(asked.formValue("path1"), "/EXTERNAL/open");
  EXPECT_EQ(server.requestsTo(Account::listingPath).back().formValue("path"), "/EXTERNAL");

  // A failed listing of the shares is logged and the sync folders are still asked for, with a
  // count of 0.
  server.failNext(Account::listingPath, Fault::withStatus(403));
  run(Service::getInitialSyncAnchor(connectorOf(domain)));
  asked = server.requestsTo(Account::syncFoldersPath).back();
  EXPECT_EQ(asked.formValue("count"), "0");
  EXPECT_EQ(log_.count("Error getting network shares when getting initial sync anchor: "), 1u);

  // This request supplies the anchor itself, so its failure is passed on to the caller and not
  // turned into -1.
  server.failNext(Account::syncFoldersPath, Fault::withStatus(403));
  EXPECT_ANY_THROW(run(Service::getInitialSyncAnchor(connectorOf(domain))));
}

TEST_F(ServerStatusSettingsTest, ImagePathsAreSavedOnlyWhenAllThreeArrived) {
  const auto domain = signedIn();
  run(Service::downloadApplicationImagesAndSetSettings(domain));
  const auto paths = settingsOf(domain);
  ASSERT_TRUE(paths.contains(Setting::PROFILE_IMAGE_PATH));
  EXPECT_TRUE(paths.at(Setting::PROFILE_IMAGE_PATH).ends_with("/profileImg.png"));
  EXPECT_TRUE(paths.at(Setting::BRAND_IMAGE_LIGHT_PATH).ends_with("/brandImgLight.png"));
  EXPECT_TRUE(paths.at(Setting::BRAND_IMAGE_DARK_PATH).ends_with("/brandImgDark.png"));

  // A different profile name gives this domain an image folder of its own, so files from the first
  // download cannot satisfy the checks below.
  const auto other = accountDomain(
      account, Setting::UsernamePassword,
      {{Setting::COOKIES, Account::cookiesValue(1, "s0")}, {Setting::PROFILENAME, "bob"}});
  // Looks for the type in both the form and the query, so the dark image fails whichever way it is
  // asked for. The light one still arrives.
  account.sessionHandler(Account::brandImagePath, [](const testing::RecordedRequest& request) {
    const bool dark =
        request.formValue("type") == "maindark" || request.queryValue("type") == "maindark";
    return dark ? FakeReply::xml("", 500) : FakeReply::xml("brand-png");
  });
  run(Service::downloadApplicationImagesAndSetSettings(other));
  const auto kept = settingsOf(other);
  // One missing image is enough for none of the three paths to be saved, so the settings never
  // hold a partial set.
  EXPECT_FALSE(kept.contains(Setting::PROFILE_IMAGE_PATH));
  EXPECT_FALSE(kept.contains(Setting::BRAND_IMAGE_LIGHT_PATH));
  EXPECT_FALSE(kept.contains(Setting::BRAND_IMAGE_DARK_PATH));
  // Two steps up from the first domain's profile image is the directory that holds the image
  // folders of all domains; this domain's folder is named after host and profile.
  const auto folder =
      std::filesystem::path(paths.at(Setting::PROFILE_IMAGE_PATH)).parent_path().parent_path() /
      "127.0.0.1.bob";
  // The files that did arrive stay on disk; only their settings are withheld.
  EXPECT_TRUE(std::filesystem::exists(folder / "profileImg.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "brandImgLight.png"));
  EXPECT_EQ(log_.count("Error with downloading and saving application related images: "), 1u);
}

}  // namespace
}  // namespace vx
