#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stelvo_activities.pb.h"
#include "stelvo_domains.pb.h"
#include "stelvo_enums.pb.h"
#include "stelvo_events.pb.h"
#include "stelvo_testing.pb.h"

namespace {

using google::protobuf::EnumDescriptor;

std::vector<int> numbersOf(const EnumDescriptor* e) {
  std::vector<int> numbers;
  for (int i = 0; i < e->value_count(); ++i) numbers.push_back(e->value(i)->number());
  return numbers;
}

std::vector<int> range(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

// Every enum of the schema with its numbers in declaration order; all start at
// 0, and only the two gapped ones differ from 0..n-1.
struct EnumCase {
  const EnumDescriptor* descriptor;
  const char* fullName;
  std::vector<int> numbers;
};

std::vector<EnumCase> enumCases() {
  std::vector<int> settingKeys;
  for (int n = 0; n <= 71; ++n) {
    if (n != 15 && n != 38 && n != 52) settingKeys.push_back(n);
  }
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
    SCOPED_TRACE(c.fullName);
    EXPECT_EQ(c.descriptor->full_name(), c.fullName);
    EXPECT_EQ(numbersOf(c.descriptor), c.numbers);
  }
}

TEST(EnumValuesTest, TopLevelEnumsKeepTheirNamesInOrder) {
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
  std::vector<std::string> names;
  for (int i = 0; i < StartResults_descriptor()->value_count(); ++i) {
    names.push_back(StartResults_descriptor()->value(i)->name());
  }
  EXPECT_EQ(names, startResults);
}

TEST(EnumValuesTest, NetworkErrorNumbersAreZeroToThreeAndNinetyNine) {
  struct Row {
    int number;
    bool named;
  };
  for (const Row& row : {Row{0, true}, Row{3, true}, Row{4, false}, Row{98, false}, Row{99, true},
                         Row{100, false}}) {
    EXPECT_EQ(Setting::NetworkConnectionErrorType_IsValid(row.number), row.named) << row.number;
  }
  EXPECT_EQ(Setting::Unknown, 99);
  EXPECT_EQ(std::to_string(Setting::Unknown), "99");
}

TEST(EnumValuesTest, SettingKeyNamesMapBothWays) {
  Setting::SettingKey key{};
  ASSERT_TRUE(Setting::SettingKey_Parse("NETWORK_CONNECTION_ERROR", &key));
  EXPECT_EQ(key, 64);
  EXPECT_EQ(Setting::SettingKey_Name(Setting::LOCK_ICONS_ENABLED), "LOCK_ICONS_ENABLED");
  EXPECT_EQ(Setting::SettingKey_Name(static_cast<Setting::SettingKey>(52)), "");
}

}  // namespace
