#include <gtest/gtest.h>

#include <set>

#include "Common/Server/FeedbackTarget.h"
#include "Common/Server/Http/DynamicTarget.h"
#include "Common/Server/ParentPath.h"
#include "Common/Server/VaultrixTargets.h"

namespace vx {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

ServerInfo account(Setting::LoginType type = Setting::UsernamePassword) {
  ServerInfo info;
  info.url = "https://vault.example";
  info.userName = "alice";
  info.password = "s3cret";
  info.rmcID = "rmc-7";
  info.loginType = type;
  return info;
}

const std::set<std::string> kCommonKeys{"userid",
                                        "remote_client_id",
                                        "remote_client_api_level",
                                        "remote_client_disp_name",
                                        "remote_client_os_type",
                                        "remote_client_app_version",
                                        "remote_client_os_version",
                                        "remote_client_type"};

// The parameters after the common ones (those the table lists for the case).
Entries ownParameters(const VaultrixTargets& target, bool common) {
  Entries own;
  for (const auto& entry : target.task().parameters.entries()) {
    if (common && kCommonKeys.count(entry.first) != 0) continue;
    own.push_back(entry);
  }
  return own;
}

struct Row {
  const char* label;
  VaultrixTargets target;
  int position;
  HttpMethod method;
  const char* path;
  bool common;
  Entries parameters;
  bool requiresAuth = false;
};

std::vector<Row> rows() {
  GroupAccessForSet groupAccess{true, false, true, false, true, false};
  UserAccessForSet userAccess{false, true, false, true, false, true};
  SetAllowPublicAccess publicAccess{"s1", true, false, std::nullopt, true, "pw"};
  ShareToSetParams shareSettings;
  shareSettings.shareName = "n";
  shareSettings.maxDownloads = 5;
  shareSettings.hideNotifications = true;
  shareSettings.secureView = false;
  AddUsersToShareHttpParams addUsers;
  addUsers.subject = "sub";
  addUsers.sendCopy = 1;
  VaultrixTargets::SendShareToEmailArguments mail{"f", "t", "sn", "sl", "u",
                                                  "m", "p", "r",  "id", true};
  VaultrixTargets::EmailTemplateArguments templ{"tn", "sn", std::nullopt, std::nullopt,
                                                "e",  "e2", false};
  VaultrixTargets::SearchProfilesArguments profiles{
      "f", std::nullopt, std::nullopt, "s", std::nullopt, 0, 50};
  std::vector<RMCCommand> commands(2);
  commands[0].rid = "r1";
  commands[1].rid = "r2";
  using V = VaultrixTargets;
  using M = HttpMethod;
  return {
      {"login",
       V::login(account()),
       0,
       M::post,
       "/core/loginguest",
       true,
       {{"tfa", "1"}, {"password", "s3cret"}}},
      {"login by device code",
       V::login(account(Setting::DeviceAuthentication)),
       0,
       M::post,
       "/core/loginguest",
       true,
       {{"tfa", "1"}, {"dsc", "s3cret"}}},
      {"login by single sign-on",
       V::login(account(Setting::SingleSignOn)),
       0,
       M::post,
       "/core/loginguest",
       true,
       {{"tfa", "1"}}},
      {"login2FA",
       V::login2FA(account(), "tok", "123456"),
       1,
       M::post,
       "/core/2falogin",
       true,
       {{"tfa", "1"}, {"token", "tok"}, {"code", "123456"}, {"password", "s3cret"}}},
      {"recordForFileAtPath",
       V::recordForFileAtPath("/a/b"),
       2,
       M::post,
       "/core/fileinfo",
       false,
       {{"file", "/a/b"}, {"includeextrafields", "1"}},
       true},
      {"listFilesForPath descending",
       V::listFilesForPath("/p", FileSort::date, false, false),
       9,
       M::post,
       "/core/getfilelist",
       false,
       {{"path", "/p"},
        {"sortby", "date"},
        {"sortdir", "-1"},
        {"sendfavinfo", "1"},
        {"sendcommentinfo", "1"},
        {"sendmetadatasetinfo", "1"},
        {"sendaboutinfo", "1"},
        {"sendlockinfo", "1"},
        {"includeextrafields", "1"}},
       true},
      {"listFilesForPath with lock check",
       V::listFilesForPath("", FileSort::size, true, true),
       9,
       M::post,
       "/core/getfilelist",
       false,
       {{"path", ""},
        {"sortby", "size"},
        {"sortdir", "1"},
        {"sendfavinfo", "1"},
        {"sendcommentinfo", "1"},
        {"sendmetadatasetinfo", "1"},
        {"sendaboutinfo", "1"},
        {"sendlockinfo", "1"},
        {"includeextrafields", "1"},
        {"checkcslock", "1"}},
       true},
      {"getSyncFolderList empty",
       V::getSyncFolderList({}),
       21,
       M::post,
       "/app/sync/getsyncfolderlist",
       false,
       {{"count", "0"}, {"v", "1"}, {"skipsyncwithevents", "1"}}},
      {"getSyncFolderList three",
       V::getSyncFolderList({"/a", "/b", "/c"}),
       21,
       M::post,
       "/app/sync/getsyncfolderlist",
       false,
       {{"count", "3"},
        {"path1", "/a"},
        {"path2", "/b"},
        {"path3", "/c"},
        {"v", "1"},
        {"skipsyncwithevents", "1"}}},
      {"rtmPing",
       V::rtmPing("tok", "p1"),
       23,
       M::post,
       "/core/rtmping",
       false,
       {{"op", "rtmping"}, {"clientid", "tok"}, {"pingid", "p1"}}},
      {"requestDeviceAccess",
       V::requestDeviceAccess(account()),
       24,
       M::post,
       "/core/requestdeviceaccess",
       true,
       {}},
      {"registerclientforrmc",
       V::registerclientforrmc(account()),
       25,
       M::post,
       "/core/registerclientforrmc",
       true,
       {}},
      {"getrmccommands",
       V::getrmccommands(account()),
       26,
       M::post,
       "/core/getrmccommands",
       true,
       {}},
      {"ackrmccommands two",
       V::ackrmccommands(commands, account()),
       27,
       M::post,
       "/core/ackrmccommands",
       true,
       {{"command_rids", "r1#r2"}}},
      {"ackrmccommands one",
       V::ackrmccommands({commands[0]}, account()),
       27,
       M::post,
       "/core/ackrmccommands",
       true,
       {{"command_rids", "r1"}}},
      {"getprofileimage",
       V::getprofileimage("alice"),
       28,
       M::get,
       "/core/getprofileimage",
       false,
       {{"username", "alice"}}},
      {"getcustomimage",
       V::getcustomimage("maindark"),
       29,
       M::get,
       "/core/getcustomimage",
       false,
       {{"type", "maindark"}}},
      {"locksession",
       V::locksession(account()),
       30,
       M::post,
       "/core/locksession",
       false,
       {{"remote_client_id", "rmc-7"}}},
      {"getShareForPath",
       V::getShareForPath("/x", "s9"),
       31,
       M::post,
       "core/getshareforpath",
       false,
       {{"path", "/x"}, {"shareid", "s9"}}},
      {"getUserAccessForShare",
       V::getUserAccessForShare("s1"),
       32,
       M::post,
       "/core/getuseraccessforshare",
       false,
       {{"shareid", "s1"}}},
      {"quickShare",
       V::quickShare("/q"),
       33,
       M::post,
       "/core/quickshare",
       false,
       {{"sharelocation", "/q"}}},
      {"deleteShare",
       V::deleteShare("s1"),
       34,
       M::post,
       "/core/deleteshare",
       false,
       {{"shareid", "s1"}}},
      {"addUserToShare",
       V::addUserToShare("u1", "s1"),
       35,
       M::post,
       "/core/addusertoshare",
       false,
       {{"userid", "u1"}, {"shareid", "s1"}}},
      {"setAllowPublicAccess",
       V::setAllowPublicAccess(publicAccess),
       36,
       M::post,
       "/core/setallowpublicaccess",
       false,
       {{"shareid", "s1"},
        {"allowpublicaccess", "1"},
        {"allowpublicupload", "0"},
        {"allowpublicuploadonly", "1"},
        {"sharepassword", "pw"}}},
      {"addGroupToShare",
       V::addGroupToShare("g1", "s1"),
       37,
       M::post,
       "/core/addgrouptoshare",
       false,
       {{"groupid", "g1"}, {"shareid", "s1"}}},
      {"deleteGroupFromShare",
       V::deleteGroupFromShare("g1", "s1"),
       38,
       M::post,
       "/core/deletegroupfromshare",
       false,
       {{"groupid", "g1"}, {"shareid", "s1"}}},
      {"setGroupAccessForShare",
       V::setGroupAccessForShare("g1", "s1", groupAccess),
       39,
       M::post,
       "/core/setgroupaccessforshare",
       false,
       {{"groupid", "g1"},
        {"shareid", "s1"},
        {"download", "false"},
        {"write", "true"},
        {"share", "true"},
        {"sync", "false"},
        {"allowmanage", "false"},
        {"disallowdelete", "true"}}},
      {"getSharePassword",
       V::getSharePassword("s1"),
       40,
       M::get,
       "/core/getsharepassword",
       false,
       {{"shareid", "s1"}}},
      {"setUserAccessForShare",
       V::setUserAccessForShare("s1", "u1", userAccess),
       41,
       M::post,
       "/core/setuseraccessforshare",
       false,
       {{"shareid", "s1"},
        {"userid", "u1"},
        {"download", "true"},
        {"write", "false"},
        {"share", "false"},
        {"sync", "true"},
        {"allowmanage", "true"},
        {"disallowdelete", "false"}}},
      {"updateShare",
       V::updateShare("s1", shareSettings),
       42,
       M::post,
       "/core/updateshare",
       false,
       {{"shareid", "s1"},
        {"sharename", "n"},
        {"maxdownloads", "5"},
        {"hidenotifications", "1"},
        {"secureview", "0"}}},
      {"updateShare without settings",
       V::updateShare("s1", std::nullopt),
       42,
       M::post,
       "/core/updateshare",
       false,
       {{"shareid", "s1"}}},
      {"updateShareLink",
       V::updateShareLink("s1", "o", "n", false),
       43,
       M::post,
       "/core/updatesharelink",
       false,
       {{"shareid", "s1"}, {"oldsharelink", "o"}, {"newsharelink", "n"}, {"notifyusers", "0"}}},
      {"addUsersToShare",
       V::addUsersToShare("s1", "a,b", addUsers),
       44,
       M::post,
       "/core/adduserstoshare",
       false,
       {{"shareid", "s1"},
        {"users", "a,b"},
        {"adduserstoshare_subject", "sub"},
        {"sendcopy", "1"}}},
      {"deleteUserFromShare",
       V::deleteUserFromShare("s1", "u1"),
       45,
       M::post,
       "/core/deleteuserfromshare",
       false,
       {{"shareid", "s1"}, {"userid", "u1"}}},
      {"getGroupAccessForShare",
       V::getGroupAccessForShare("s1"),
       46,
       M::post,
       "/core/getgroupaccessforshare",
       false,
       {{"shareid", "s1"}}},
      {"getSharePathWithPermissions",
       V::getSharePathWithPermissions("/p"),
       47,
       M::post,
       "/core/getpathsharewithpermissions",
       false,
       {{"path", "/p"}}},
      {"sendShareToEmail",
       V::sendShareToEmail(mail),
       48,
       M::post,
       "/core/sendsharetoemail",
       false,
       {{"from", "f"},
        {"toemailid", "t"},
        {"sharename", "sn"},
        {"sharelocation", "sl"},
        {"url", "u"},
        {"message", "m"},
        {"publicshare", "p"},
        {"replyto", "r"},
        {"userid", "id"},
        {"sharepassword", "1"}}},
      {"getShareActivityForShare",
       V::getShareActivityForShare("s1"),
       49,
       M::post,
       "/core/getshareactivityforshare",
       false,
       {{"shareid", "s1"}}},
      {"getEmailSubject",
       V::getEmailSubject("p", std::nullopt, true),
       50,
       M::post,
       "/core/getemailsubject",
       false,
       {{"param", "p"}, {"keepuserplaceholders", "1"}}},
      {"getEmailTemplate",
       V::getEmailTemplate(templ),
       51,
       M::post,
       "/core/getemailtemplate",
       false,
       {{"templatename", "tn"},
        {"sharename", "sn"},
        {"toemailid", "e"},
        {"email", "e2"},
        {"keepuserplaceholders", "0"}}},
      {"searchProfiles",
       V::searchProfiles(profiles),
       52,
       M::post,
       "/core/searchprofiles",
       false,
       {{"filter", "f"}, {"shareid", "s"}, {"limit", "50"}}},
      {"searchGroups without paging",
       V::searchGroups(std::nullopt, std::nullopt, std::nullopt),
       53,
       M::post,
       "/core/searchgroups",
       false,
       {{"start", "0"}, {"limit", "0"}}},
      {"searchGroups from 0 by 50",
       V::searchGroups(0, 50, "x"),
       53,
       M::post,
       "/core/searchgroups",
       false,
       {{"filter", "x"}, {"limit", "50"}}},
      {"getShareForId",
       V::getShareForId("s1"),
       54,
       M::post,
       "/core/getshareforid",
       false,
       {{"shareid", "s1"}}},
      {"getUploadForm",
       V::getUploadForm("s1"),
       55,
       M::post,
       "/core/getuploadform",
       false,
       {{"shareid", "s1"}}},
      {"rmcUpgradeCheck",
       V::rmcUpgradeCheck(account(), true, "2026-01-01 00:00:00", "ok"),
       56,
       M::post,
       "/core/rmcupgradecheck",
       true,
       {{"upgrade_ack_status", "1"},
        {"remote_client_status_message", "ok"},
        {"last_upgrade_ack_time", "2026-01-01 00:00:00"}}},
      {"send2FAOTP",
       V::send2FAOTP(account(), "tok", 3),
       57,
       M::post,
       "/core/send2faotp",
       true,
       {{"token", "tok"}, {"type", "3"}}},
      {"getSystemStatus", V::getSystemStatus(), 58, M::post, "/core/getsystemstatus", false, {}},
      {"rtmConnect", V::rtmConnect(), 59, M::get, "/core/rtmconnect", false, {}},
      {"getRandomPassword",
       V::getRandomPassword(),
       60,
       M::get,
       "/core/getrandompassword",
       false,
       {}},
      {"getProfileSettings",
       V::getProfileSettings(),
       61,
       M::post,
       "/core/getprofilesettings",
       false,
       {}},
      {"getCustomizationData",
       V::getCustomizationData(),
       62,
       M::post,
       "/core/getcustomizationdata",
       false,
       {}},
      {"getAuthInfo", V::getAuthInfo(), 63, M::post, "/core/getauthenticationinfo", false, {}},
  };
}

TEST(VaultrixTargetsTest, EachCaseBuildsItsPathMethodParametersAndHeaders) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.target.position(), row.position);
    EXPECT_EQ(row.target.method(), row.method);
    EXPECT_EQ(row.target.path(), row.path);
    EXPECT_EQ(ownParameters(row.target, row.common), row.parameters);
    if (row.common) {
      std::set<std::string> keys;
      for (const auto& [key, value] : row.target.task().parameters.entries()) keys.insert(key);
      for (const auto& key : kCommonKeys) EXPECT_TRUE(keys.count(key)) << key;
      EXPECT_EQ(row.target.task().parameters.value("userid"), "alice");
      EXPECT_EQ(row.target.task().parameters.value("remote_client_id"), "rmc-7");
    }
    Entries expectedHeaders;
    if (row.requiresAuth) expectedHeaders.emplace_back("VAULTRIX-REQUIRE-AUTH", "1");
    EXPECT_EQ(row.target.headers(), expectedHeaders);
    bool bare = row.position >= 58;
    EXPECT_EQ(row.target.task().kind,
              bare ? RequestTask::Kind::plain : RequestTask::Kind::parameters);
  }
}

TEST(VaultrixTargetsTest, CommonParametersHoldTheClientIdentification) {
  RequestParameters common = VaultrixTargets::commonParameters(account());
  EXPECT_EQ(common.size(), 8u);
  EXPECT_EQ(common.value("remote_client_api_level"), "4");
  EXPECT_EQ(common.value("remote_client_os_type"), "macOS");
  EXPECT_EQ(common.value("remote_client_type"), "20");
  EXPECT_EQ(common.value("remote_client_disp_name")->rfind("Corvexa Quorle macOS (", 0), 0u);
  EXPECT_FALSE(common.value("remote_client_os_version")->empty());
  // A poll for commands carries exactly the eight, a session lock only its id.
  EXPECT_EQ(VaultrixTargets::getrmccommands(account()).task().parameters.size(), 8u);
  EXPECT_EQ(VaultrixTargets::locksession(account()).task().parameters.size(), 1u);
}

TEST(VaultrixTargetsTest, ClientVersionAndDisplayNameFallBacks) {
  struct Case {
    std::optional<std::string> shortVersion, commit;
    std::string bundleVersion, expected;
  } cases[] = {
      {"1.2.3", "a1b2c3d4e5f6a7b8c9d0", "1234", "1.2.3 (a1b2c3d4e5f)"},
      {"1.2.3", "a1b2c3d4e5", "1234", "1.2.3 (1234)"},
      {"1.2.3", "a1b2c3d4e5f", "1234", "1.2.3 (a1b2c3d4e5f)"},
      {"1.2.3", std::nullopt, "1234", "1.2.3 (1234)"},
      {std::nullopt, std::nullopt, "1234", "1234 (1234)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VaultrixTargets::clientAppVersion(c.shortVersion, c.commit, c.bundleVersion),
              c.expected);
  }
  EXPECT_EQ(VaultrixTargets::clientDisplayName(std::nullopt), "Corvexa Quorle macOS (unknown)");
  EXPECT_EQ(VaultrixTargets::clientDisplayName("mac1"), "Corvexa Quorle macOS (mac1)");
}

TEST(VaultrixTargetsTest, SortOrderHasOnlyThreeRawValues) {
  EXPECT_EQ(fileSortFromRaw(0), FileSort::name);
  EXPECT_EQ(fileSortFromRaw(2), FileSort::size);
  EXPECT_FALSE(fileSortFromRaw(3).has_value());
  EXPECT_FALSE(fileSortFromRaw(-1).has_value());
}

TEST(VaultrixTargetsTest, UploadSendsOnePartAndPutsTheRestIntoTheQuery) {
  VaultrixTargets::UploadArguments upload{UploadSource::fromBytes("abc"),
                                          "f.txt",
                                          "text/plain",
                                          "/dir",
                                          "2026-01-02 03:04:05",
                                          20,
                                          true,
                                          false,
                                          std::nullopt,
                                          true,
                                          23};
  DynamicTarget target{"https://h", VaultrixTargets::upload(std::move(upload))};
  HttpRequest request = target.toRequest();
  EXPECT_EQ(request.url,
            "https://h/upload?appname=explorer&date=2026-01-02%2003%3A04%3A05&path=%2Fdir&"
            "filename=f.txt&offset=20&expandzip=0&complete=1&overwrite=0&nofileoverwrite=1&"
            "filesize=23");
  ASSERT_TRUE(request.multipart.has_value());
  EXPECT_EQ(request.multipart->name, "filedata");
  EXPECT_EQ(request.multipart->fileName, "f.txt");
  EXPECT_EQ(request.multipart->mimeType, "text/plain");
  EXPECT_EQ(request.multipart->source.length, 3u);
  EXPECT_FALSE(request.formBody.has_value());
}

TEST(VaultrixTargetsTest, DynamicTargetAppendsThePathAsOneComponent) {
  struct Case {
    std::string base;
    VaultrixTargets target;
    std::string url;
    HttpMethod method;
    std::optional<std::string> body;
  } cases[] = {
      {"https://h:8443", VaultrixTargets::getShareForPath("/x", std::nullopt),
       "https://h:8443/core/getshareforpath", HttpMethod::post, "path=%2Fx"},
      {"https://h/", VaultrixTargets::quickShare("a b&c"), "https://h/core/quickshare",
       HttpMethod::post, "sharelocation=a%20b%26c"},
      {"https://h/base", VaultrixTargets::getcustomimage("main"),
       "https://h/base/core/getcustomimage?type=main", HttpMethod::get, std::nullopt},
      {"https://h", VaultrixTargets::rtmConnect(), "https://h/core/rtmconnect", HttpMethod::get,
       std::nullopt},
      {"https://h", VaultrixTargets::getSystemStatus(), "https://h/core/getsystemstatus",
       HttpMethod::post, std::nullopt},
  };
  for (const Case& c : cases) {
    DynamicTarget target{c.base, c.target};
    HttpRequest request = target.toRequest();
    EXPECT_EQ(request.url, c.url);
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.formBody, c.body) << c.url;
    EXPECT_EQ(request.validation, StatusValidation::successCodes);
  }
}

TEST(VaultrixTargetsTest, ParentPathOfAPath) {
  std::pair<const char*, const char*> cases[] = {
      {"/a/b", "/a"}, {"a/b", "a"}, {"/a", ""}, {"a", ""}, {"/", ""}, {"", ""}, {"/a/b/c", "/a/b"}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(parentPath(path), parent) << path;
}

TEST(VaultrixTargetsTest, FeedbackFormPostsItsFieldsInTheBody) {
  HttpRequest request = FeedbackTarget::send("a@b.c", "x&y=z+1\nnext", "1.0").toRequest();
  EXPECT_EQ(FeedbackTarget::path().size(), 50u);
  EXPECT_EQ(request.url, FeedbackTarget::baseURL() + FeedbackTarget::path());
  EXPECT_EQ(request.url.find('?'), std::string::npos);
  EXPECT_EQ(request.method, HttpMethod::post);
  EXPECT_EQ(request.formBody, "email=a%40b.c&message=x%26y%3Dz%2B1%0Anext&version=1.0");
  EXPECT_EQ(request.headers, (Entries{{"Content-Type", "application/x-www-form-urlencoded"}}));
  EXPECT_EQ(request.validation, StatusValidation::none);
}

}  // namespace
}  // namespace vx
