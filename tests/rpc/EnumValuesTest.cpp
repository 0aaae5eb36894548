/*
 * Pins the enums of the schema, whose numbers and names are shared with other programs. One table
 * takes each enum from its generated descriptor and checks its numbers; a second looks each one up
 * by name in the schema pool and checks numbers and names together. That second test also compares
 * the set of enums in both directions, so an enum that is added or dropped shows up. The smaller
 * tests in between cover the generated helpers: validity checks, parsing and printing of names. A
 * deliberate schema change has to be entered in both tables.
 */
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "stelvo_activities.pb.h"
#include "stelvo_domains.pb.h"
#include "stelvo_enums.pb.h"
#include "stelvo_events.pb.h"
#include "stelvo_testing.pb.h"
#include "tests/rpc/SchemaPool.h"

namespace {

using google::protobuf::EnumDescriptor;

// Reads the numbers by position in the declaration, not sorted, so that reordered values are
// noticed even when the set of numbers is unchanged.
std::vector<int> numbersOf(const EnumDescriptor* e) {
  std::vector<int> numbers;
  for (int i = 0; i < e->value_count(); ++i) numbers.push_back(e->value(i)->number());
  return numbers;
}

// Both ends are included: range(0, 2) gives 0, 1, 2, and a range whose end lies below its start is
// empty.
std::vector<int> range(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

// Every enum of the schema with its numbers in declaration order; all start at
// 0, and only the two gapped ones differ from 0..n-1.
struct EnumCase {
  // Points to a descriptor owned by the protobuf runtime, so the row does not free it.
  const EnumDescriptor* descriptor;
  // Nested enums carry the name of their message in front, as in "Domain.DomainState"; top-level
  // ones stand alone, since the names have no package prefix.
  const char* fullName;
  std::vector<int> numbers;
};

std::vector<EnumCase> enumCases() {
  // Setting keys run from 0 to 71 without 15, 38 and 52, which leaves 69 numbers.
  std::vector<int> settingKeys;
  for (int n = 0; n <= 71; ++n) {
    if (n != 15 && n != 38 && n != 52) settingKeys.push_back(n);
  }
  // Calling the generated accessors by name also makes the build fail if an enum is renamed or
  // moved to another message. The network error enum is written out because its last number jumps
  // from 3 to 99.
  return {
      {StartResults_descriptor(), "StartResults", range(0, 17)},
      {AFPDomainRemovalMode_descriptor(), "AFPDomainRemovalMode", range(0, 2)},
      {ESClientStatusEnum_descriptor(), "ESClientStatusEnum", range(0, 2)},
      {PinState_descriptor(), "PinState", range(0, 2)},
      {RpcTransferType_descriptor(), "RpcTransferType", range(0, 1)},
      {Domain::DomainState_descriptor(), "Domain.DomainState", range(0, 2)},
      {Setting::SettingKey_descriptor(), "Setting.SettingKey", settingKeys},
      {Setting::LoginType_descriptor(), "Setting.LoginType", range(0, 2)},
      {Setting::NetworkConnectionErrorType_descriptor(),
       "Setting.NetworkConnectionErrorType",
       {0, 1, 2, 3, 99}},
      {SingleUiEvent::UiEventType_descriptor(), "SingleUiEvent.UiEventType", range(0, 21)},
      {SingleUiEvent::Importance_descriptor(), "SingleUiEvent.Importance", range(0, 3)},
      {SingleUiEvent::Area_descriptor(), "SingleUiEvent.Area", range(0, 2)},
      {SingleUiEvent::DevAuthRequiredType_descriptor(), "SingleUiEvent.DevAuthRequiredType",
       range(0, 2)},
      {SingleUiEvent::MethodsFor2FA_descriptor(), "SingleUiEvent.MethodsFor2FA", range(0, 4)},
      {SingleUiEvent::LockError_descriptor(), "SingleUiEvent.LockError", range(0, 3)},
      {RpcActivity::ActivityType_descriptor(), "RpcActivity.ActivityType", range(0, 8)},
      {RpcActivity::ItemType_descriptor(), "RpcActivity.ItemType", range(0, 1)},
      {RpcActivity::ActivityPos_descriptor(), "RpcActivity.ActivityPos", range(0, 1)},
      {RpcActivity::Result_descriptor(), "RpcActivity.Result", range(0, 15)},
      {PinRootItem::ItemType_descriptor(), "PinRootItem.ItemType", range(0, 1)},
      {TestingOperation::TestingOperationType_descriptor(), "TestingOperation.TestingOperationType",
       range(0, 7)},
      {TestingOperation::TestingOperationSide_descriptor(), "TestingOperation.TestingOperationSide",
       range(0, 1)},
      {PendingOperation::PendingOperationType_descriptor(), "PendingOperation.PendingOperationType",
       range(0, 2)},
      {PendingOperation::PendingOperationFileType_descriptor(),
       "PendingOperation.PendingOperationFileType", range(0, 1)},
  };
}

TEST(EnumValuesTest, EveryEnumHasItsNumbersInTableOrder) {
  for (const EnumCase& c : enumCases()) {
    // Names the enum in every failure below, as the lists of numbers alone would not tell which
    // row failed.
    SCOPED_TRACE(c.fullName);
    EXPECT_EQ(c.descriptor->full_name(), c.fullName);
    // Compares whole vectors, so a missing, extra or moved value fails just as a changed number
    // does.
    EXPECT_EQ(numbersOf(c.descriptor), c.numbers);
  }
}

TEST(EnumValuesTest, TopLevelEnumsKeepTheirNamesInOrder) {
  // The position in this list is also the number, because the enum runs from 0 to 17 without gaps:
  // the 18th entry, EXPIRED_LICENSE, is 17.
  const std::vector<std::string> startResults = {"UNSPECIFIED",
                                                 "OK",
                                                 "SERVER_UNREACHABLE",
                                                 "SERVER_ONEVX_INCOMPATIBLE",
                                                 "LOGIN_INVALID_USERNAME_PASSWORD",
                                                 "NO_SESSION_SPECIFIED",
                                                 "SESSION_INVALID",
                                                 "SYNC_STARTUP_FAILED",
                                                 "UNABLE_GET_TEAMFOLDER_ACCOUNT",
                                                 "SERVER_NOT_VXSERVER",
                                                 "TWO_FA_CHALLENGE_FAILURE",
                                                 "TWO_FA_SERVER_UNREACHABLE",
                                                 "TWO_FA_LOGIN_INVALID_USERNAME_PASSWORD",
                                                 "USER_BLOCKED_BY_ADMIN",
                                                 "DOMAIN_REMOVED",
                                                 "GENERIC_LOGIN_ERROR",
                                                 "TWO_FA_INVALID_CODE",
                                                 "EXPIRED_LICENSE"};
  // Collected first and compared as one list, so a failure prints both sequences in full and an
  // added value is caught by the length.
  std::vector<std::string> names;
  for (int i = 0; i < StartResults_descriptor()->value_count(); ++i) {
    names.push_back(StartResults_descriptor()->value(i)->name());
  }
  EXPECT_EQ(names, startResults);
}

// Tests the edges of the gap: 3 and 99 have names, while their neighbours 4, 98 and 100 have none.
TEST(EnumValuesTest, NetworkErrorNumbersAreZeroToThreeAndNinetyNine) {
  struct Row {
    int number;
    bool named;
  };
  for (const Row& row : {Row{0, true}, Row{3, true}, Row{4, false}, Row{98, false}, Row{99, true},
                         Row{100, false}}) {
    // The generated check accepts only numbers the schema declares. This matters because a proto3
    // enum field can hold any 32-bit number a peer sends.
    EXPECT_EQ(Setting::NetworkConnectionErrorType_IsValid(row.number), row.named) << row.number;
  }
  EXPECT_EQ(Setting::Unknown, 99);
  // The enumerator converts to its integer, so the text made from it is the number and not the
  // name "Unknown".
  EXPECT_EQ(std::to_string(Setting::Unknown), "99");
}

TEST(EnumValuesTest, SettingKeyNamesMapBothWays) {
  // Parse writes to this only when the name is known, hence the ASSERT before the value is used.
  Setting::SettingKey key{};
  ASSERT_TRUE(Setting::SettingKey_Parse("NETWORK_CONNECTION_ERROR", &key));
  // Compared with a literal number, so the test fails if the key is renumbered even though its
  // name still parses.
  EXPECT_EQ(key, 64);
  EXPECT_EQ(Setting::SettingKey_Name(Setting::LOCK_ICONS_ENABLED), "LOCK_ICONS_ENABLED");
  // 52 is one of the gaps in the setting keys. The generated function answers an undeclared number
  // with an empty string instead of failing, so callers that print keys have to expect that.
  EXPECT_EQ(Setting::SettingKey_Name(static_cast<Setting::SettingKey>(52)), "");
}

// Every enum of the schema with each value's number and name in declaration
// order. The names reach the peers' generated code and the printed settings
// keys, so they are part of the contract as much as the numbers.
struct EnumNamesRow {
  // The key for the pool lookup, spelled with the enclosing message as in "Setting.LoginType".
  const char* fullName;
  // Uses exactly the format valuesOf produces: number, one space, name, with "; " between entries
  // and nothing after the last.
  const char* values;
};

// The long rows are split into adjacent literals that the compiler joins. A break may fall between
// a number and its name, so the space before the closing quote belongs to the text: "6 " and
// "UNLOCK_ITEM" become "6 UNLOCK_ITEM". Without it the comparison fails.
const EnumNamesRow kEnumNames[] = {
    // stelvo_activities.proto
    {"RpcActivity.ActivityType",
     "0 NEW_ITEM; 1 MODIFIED_ITEM; 2 DELETED_ITEM; 3 MOVE_ITEM; 4 LOAD_ITEM; 5 LOCK_ITEM; 6 "
     "UNLOCK_ITEM; 7 RENAME_ITEM; 8 CONFLICT_ITEM"},
    {"RpcActivity.ItemType", "0 FILE; 1 DIR"},
    {"RpcActivity.ActivityPos", "0 START; 1 END"},
    {"RpcActivity.Result",
     "0 OK; 1 GENERIC_ERROR; 2 ACCESS_DENIED; 3 SERVER_UNREACHABLE; 4 SESSION_ERROR; 5 CONFLICT; 6 "
     "INSUFFICIENT_QUOTA; 7 FILE_NOT_FOUND; 8 INVALID_FILE_NAME; 9 LOCKED_BY_OTHER; 10 CANCELED; "
     "11 NO_RIGHTS_TO_DELETE; 12 UPLOAD_INTERRUPTED; 13 NO_RIGHTS_TO_MOVE; 14 NO_RIGHTS_TO_RENAME; "
     "15 NO_RIGHTS_TO_UPLOAD"},
    {"PinRootItem.ItemType", "0 FILE; 1 DIR"},
    // stelvo_domains.proto
    {"Domain.DomainState", "0 NEW; 1 LOGIN; 2 MOUNTED"},
    {"Setting.SettingKey",
     "0 PROFILENAME; 1 SERVERURL; 2 PASSWORD; 3 MOUNTPOINT; 4 SOCKET; 5 RUNTIME_UUID; 6 "
     "DELAY_DELETE_END; 7 INIT_SYNC_ANCHOR; 8 COOKIES; 9 RMCID; 10 LOGINTYPE; 11 DEVAUTHCODE; 12 "
     "FIRST_TIME_2FA_DONE; 13 CODE_2FA; 14 HAS_NETWORK_SHARES; 16 TEAM_FOLDER_ACCOUNT; 17 "
     "HAS_WEBSOCKET; 18 MOVE_RECONSTRUCTION; 19 PAUSE_SYNC; 20 NETWORK_SHARE_SYNC_INTERVAL_S; 21 "
     "NETWORK_SHARE_SYNC_NOW; 22 HAS_NETWORK_SHARE_SYNC; 23 LOCK_ON_OPEN; 24 HAS_PROXY_ENABLED; 25 "
     "PROXY_SERVER_URL; 26 PROXY_SERVER_PORT; 27 PROXY_USERNAME; 28 PROXY_PASSWORD; 29 "
     "PAUSE_WEBSOCKET_START_SYNC; 30 LIST_ROOT_NOW; 31 PROFILE_IMAGE_PATH; 32 "
     "BRAND_IMAGE_LIGHT_PATH; 33 BRAND_IMAGE_DARK_PATH; 34 QUILLET_INTEGRATION; 35 "
     "MUTE_NOTIFICATIONS; 36 RUN_AT_STARTUP; 37 START_SYNC_PIN_DOWNLOAD_EPOCH; 39 WITH_ACTIVITIES; "
     "40 SERVER_LATENCY_NANOSECONDS; 41 SERVER_LATENCY_STDDEV; 42 CALENDAR_TYPE; 43 DATE_FORMAT; "
     "44 TIME_FORMAT; 45 BACKEND_LOGS_PATH; 46 ESCLIENT_LOGS_PATH; 47 DISPLAY_NAME; 48 "
     "CURRENT_PROFILE; 49 LOG_LEVEL; 50 TEAM_FOLDER_NAME; 51 UI_LANGUAGE; 53 FFO_READY; 54 "
     "DOMAIN_DISPLAY_NAME; 55 DELAY_RENAME_COMPLETION; 56 PAUSE_SYNC_ALLOW_CATCH_UP; 57 "
     "LOCK_RENAME_TARGET_PARENT; 58 ACCUMULATE_SYNC_CHANGES; 59 DISALLOWED_FILE_EXTENSIONS; 60 "
     "USER_SPACE_PERMISSION_SETTING; 61 NETWORK_SHARE_FOLDER_NAME; 62 PAUSE_HYDRATION; 63 "
     "TEAM_FOLDER_ENABLED; 64 NETWORK_CONNECTION_ERROR; 65 PINNING_ENABLED; 66 LOCKING_ENABLED; 67 "
     "DRIVE_LETTER; 68 START_UPLOAD_EPOCH; 69 AUTOUPDATE_ENABLED; 70 ALTERNATE_USER_AGENT_ENABLED; "
     "71 LOCK_ICONS_ENABLED"},
    {"Setting.LoginType", "0 UsernamePassword; 1 DeviceAuthentication; 2 SingleSignOn"},
    {"Setting.NetworkConnectionErrorType",
     "0 NoError; 1 SessionError; 2 WSError; 3 NetworkError; 99 Unknown"},
    // stelvo_enums.proto
    {"StartResults",
     "0 UNSPECIFIED; 1 OK; 2 SERVER_UNREACHABLE; 3 SERVER_ONEVX_INCOMPATIBLE; 4 "
     "LOGIN_INVALID_USERNAME_PASSWORD; 5 NO_SESSION_SPECIFIED; 6 SESSION_INVALID; 7 "
     "SYNC_STARTUP_FAILED; 8 UNABLE_GET_TEAMFOLDER_ACCOUNT; 9 SERVER_NOT_VXSERVER; 10 "
     "TWO_FA_CHALLENGE_FAILURE; 11 TWO_FA_SERVER_UNREACHABLE; 12 "
     "TWO_FA_LOGIN_INVALID_USERNAME_PASSWORD; 13 USER_BLOCKED_BY_ADMIN; 14 DOMAIN_REMOVED; 15 "
     "GENERIC_LOGIN_ERROR; 16 TWO_FA_INVALID_CODE; 17 EXPIRED_LICENSE"},
    {"AFPDomainRemovalMode",
     "0 REMOVE_ALL; 1 PRESERVE_DIRTY_USER_DATA; 2 PRESERVE_DOWNLOADED_USER_DATA"},
    {"ESClientStatusEnum", "0 UNKNOWN; 1 RUNNING; 2 NEEDS_FULLDISK_ACCESS"},
    {"PinState", "0 UNPIN; 1 PIN; 2 DEHYDRATE"},
    {"RpcTransferType", "0 DOWNLOAD; 1 UPLOAD"},
    // stelvo_events.proto
    {"SingleUiEvent.UiEventType",
     "0 UNSPECIFIED; 1 RESTART_APP; 2 DEVAUTHCODE_REQUIRED; 3 ASK_FOR_LOGIN_THROUGH_BROWSER; 4 "
     "SHOW_2FA_WINDOW; 5 SHOW_NEW_PASSWORD_WINDOW; 6 SIGN_IN_CLICKED; 7 LOGIN_DONE; 8 "
     "SHOW_RMC_MESSAGE; 9 SHOW_USER_BLOCKED; 10 SHOW_USER_BLOCKED_AND_WIPE; 11 SYNC_STARTED; 12 "
     "SYNC_STOPPED; 13 LOCKED_ON_OPEN; 14 UNLOCKED_ON_CLOSE; 15 LOCKED_BY_ANOTHER_USER; 16 "
     "LOCKING_CAUSED_ERROR; 17 SSO_RELOGIN_REQUIRED; 18 SHOW_SHARE_WINDOW; 19 SEND_DIRECT_LINK; 20 "
     "UPDATE_AVAILABLE; 21 CONFLICT"},
    {"SingleUiEvent.Importance",
     "0 IMPORTANCE_UNSPECIFIED; 1 IMPORTANCE_SYSTEM; 2 IMPORTANCE_IMPORTANT; 3 IMPORTANCE_VERBOSE"},
    {"SingleUiEvent.Area", "0 AREA_GENERAL; 1 AREA_LOCKING; 2 AREA_CONFLICT"},
    {"SingleUiEvent.DevAuthRequiredType",
     "0 DEV_AUTH_REQUIRED_TYPE_UNSPECIFIED; 1 DEV_AUTH_REQUIRED_TYPE_USER_APPROVAL; 2 "
     "DEV_AUTH_REQUIRED_TYPE_ADMIN_APPROVAL"},
    {"SingleUiEvent.MethodsFor2FA",
     "0 METHODS_FOR_2FA_UNSPECIFIED; 1 METHODS_FOR_2FA_SMS; 2 METHODS_FOR_2FA_DUO; 3 "
     "METHODS_FOR_2FA_TOTP; 4 METHODS_FOR_2FA_EMAIL"},
    {"SingleUiEvent.LockError",
     "0 LOCK_ERROR_UNSPECIFIED; 1 LOCK_ERROR_ON_LOCK; 2 LOCK_ERROR_ON_UNLOCK; 3 "
     "LOCK_ERROR_ON_REFRESH"},
    // stelvo_testing.proto
    {"TestingOperation.TestingOperationType",
     "0 CHILDREN_ENUMERATION; 1 COLLISION_RESULTION; 2 CONTENT_FETCH; 3 CREATION; 4 DELETION; 5 "
     "INGESTION; 6 LOOKUP; 7 MODIFICATION"},
    {"TestingOperation.TestingOperationSide", "0 DISK; 1 FILE_PROVIDER"},
    {"PendingOperation.PendingOperationType", "0 UPLOAD; 1 DOWNLOAD; 2 OTHER"},
    {"PendingOperation.PendingOperationFileType", "0 FILE; 1 DIR"},
};

// Writes an enum as one line in declaration order; PinState, for example, becomes "0 UNPIN; 1 PIN;
// 2 DEHYDRATE". One string per enum makes a renamed, renumbered or moved value visible in a single
// comparison.
std::string valuesOf(const EnumDescriptor& e) {
  std::string values;
  for (int i = 0; i < e.value_count(); ++i) {
    // The separator goes in front of every entry but the first, which keeps the end of the text
    // free of a stray "; ".
    if (!values.empty()) values += "; ";
    values += std::to_string(e.value(i)->number()) + " " + e.value(i)->name();
  }
  return values;
}

TEST(EnumValuesTest, EveryEnumValueHasTheNameItsPeersExpect) {
  // Gathers the names of the table while its rows are checked, for the comparison of the sets at
  // the end.
  std::set<std::string> expected;
  for (const EnumNamesRow& row : kEnumNames) {
    SCOPED_TRACE(row.fullName);
    expected.insert(row.fullName);
    // The lookup by name returns null for an enum the pool does not know.
    const EnumDescriptor* e = vx::test::schemaPool().FindEnumTypeByName(row.fullName);
    // Has to stop the test, since the next line dereferences the pointer. The rows after it are
    // then not checked.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(valuesOf(*e), row.values);
  }
  // The loop above proves only that every row exists in the schema. Collecting the enums from the
  // schema side as well reveals one that has no row yet.
  std::set<std::string> actual;
  for (const EnumDescriptor* e : vx::test::schemaEnums()) actual.insert(e->full_name());
  // Sets make the order of files and enums irrelevant here; a difference lists the names on both
  // sides.
  EXPECT_EQ(actual, expected);
}

}  // namespace
