/*
 * Checks how schema messages turn into bytes and back, with two table-driven tests and a few
 * direct ones. An EncodeCase goes from a message built in code to bytes and back; a DecodeCase
 * starts from bytes, inspects the value and encodes it again. The helpers build and expect hide
 * the concrete message type behind Message, which lets cases of different types share one table.
 * Byte strings are compared as hex text so that a mismatch can be read. The remaining tests cover
 * field presence and accessors for names that are C++ keywords.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "item_identity.pb.h"
#include "rpc/MessageEquality.h"
#include "rpc_provider.pb.h"
#include "stelvo_activities.pb.h"
#include "stelvo_auth.pb.h"
#include "stelvo_conflicts.pb.h"
#include "stelvo_control.pb.h"
#include "stelvo_domains.pb.h"
#include "stelvo_events.pb.h"
#include "stelvo_mac.pb.h"
#include "stelvo_server_info.pb.h"
#include "stelvo_share_members.pb.h"
#include "stelvo_share_permissions.pb.h"
#include "stelvo_shares.pb.h"
#include "stelvo_testing.pb.h"

namespace {

using google::protobuf::Message;
using Bytes = std::vector<std::uint8_t>;

// Copies by range, so zero bytes inside the data are kept; building from a C string would stop at
// the first one.
std::string toString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Gives two upper-case digits per byte with single spaces between, so the bytes 10 and 0 become
// "0A 00" and empty input gives an empty string.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The loop variable must be unsigned. Where char is signed, a byte such as 0xF8 would be
  // negative, and the shift below would give a negative index into the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

// Wraps a fill function in a factory that makes a new T on each call. T cannot be deduced from a
// lambda, so callers name it, and that also fixes the type of their auto& parameter. The factory
// keeps its own copy of fill, because the parameter is gone by the time a test calls it.
template <class T>
std::function<std::unique_ptr<Message>()> build(std::function<void(T&)> fill) {
  return [fill] {
    auto message = std::make_unique<T>();
    fill(*message);
    return message;
  };
}

// A message built in code, the exact bytes it must encode to, and the same
// value back after decoding them.
struct EncodeCase {
  // Becomes the last part of the test name, so it must be unique in its table and made of letters,
  // digits and underscores.
  const char* name;
  std::function<std::unique_ptr<Message>()> make;
  // Empty when nothing at all is to be written.
  Bytes expected;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Goes both ways from one case: the built message must give the listed bytes, and those bytes must
// give back an equal message that encodes the same again.
TEST_P(EncodeTest, EncodesToTheExpectedBytesAndDecodesToAnEqualValue) {
  const std::unique_ptr<Message> original = GetParam().make();
  const std::string encoded = original->SerializeAsString();
  EXPECT_EQ(hex(encoded), hex(toString(GetParam().expected)));

  // New makes an empty message of the same concrete type as the original, although only Message is
  // known here. The caller owns the result, hence the unique_ptr.
  std::unique_ptr<Message> decoded(original->New());
  ASSERT_TRUE(decoded->ParseFromString(encoded));
  EXPECT_TRUE(vx::messagesEqual(*original, *decoded));
  EXPECT_EQ(hex(decoded->SerializeAsString()), hex(encoded));
}

// A record starts with a key, field number times 8 plus wire type: 0 varint, 1 fixed 64 bits, 2
// length-prefixed. So 0x0A is field 1 with a length, and 0x19 is field 3 as a double. From field
// 16 on the key takes two bytes, low seven bits first: 0xA0 0x04 is 32 + 4 * 128 = 544, which is
// field 68 as a varint. A negative number is sign-extended to 64 bits, which at seven bits per
// byte takes ten bytes.
const EncodeCase kEncodeCases[] = {
    // Presence of sub-messages: a present default message is an empty record.
    {"AbsentDomainIsNotWritten", build<SetSettingsParams>([](auto&) {}), {}},
    {"DefaultDomainIsAnEmptyRecord",
     build<SetSettingsParams>([](auto& m) { m.mutable_domain(); }),
     {0x0A, 0x00}},
    {"NewDomainWithNoValuesIsEmpty", build<Domain>([](auto& m) { m.set_state(Domain::NEW); }), {}},
    {"SystemStatusHolderWithEmptyStatus",
     build<GetSystemStatusResult>([](auto& m) { m.mutable_systemstatus(); }),
     {0x0A, 0x00}},
    {"CustomizationHolderWithEmptyData",
     build<GetCustomizationDataResult>([](auto& m) { m.mutable_data(); }),
     {0x0A, 0x00}},
    {"ShareForIdWithEmptyMeta",
     build<GetShareForIdResult>([](auto& m) { m.mutable_meta(); }),
     {0x12, 0x00}},
    {"PermissionWithNoEntries",
     build<GetPathShareWithPermissionsResult>([](auto& m) { m.mutable_permission(); }),
     {0x0A, 0x00}},

    // Explicit presence: an optional field set to its default is still written.
    {"RemovalModeSetToRemoveAll",
     build<RemoveDomainParams>([](auto& m) { m.set_domainremovalmode(REMOVE_ALL); }),
     {0x10, 0x00}},
    {"RemovalModeUnset", build<RemoveDomainParams>([](auto&) {}), {}},
    {"HideNotificationsPresentAndFalse",
     build<UpdateShareParams>([](auto& m) { m.set_hidenotifications(false); }),
     {0x40, 0x00}},
    {"RealtimeEnabledPresentAndFalse",
     build<SystemStatusData>([](auto& m) { m.set_realtimeenabled(false); }),
     {0x20, 0x00}},
    {"ApiLevelPresentAndZero",
     build<SystemStatusData>([](auto& m) { m.set_apilevel(0); }),
     {0x08, 0x00}},
    {"SharePasswordFlagPresentAndFalse",
     build<SendShareToEmailParams>([](auto& m) { m.set_sharepassword(false); }),
     {0x58, 0x00}},
    {"SendCopyPresentAndZero",
     build<AddUsersToShareParams>([](auto& m) { m.set_sendcopy(0); }),
     {0x98, 0x01, 0x00}},
    {"ProfileLimitPresentAndZero",
     build<SearchProfilesParams>([](auto& m) { m.set_limit(0); }),
     {0x40, 0x00}},

    // Implicit presence: defaults are left out.
    {"TestMacFlagFalse", build<TestMacParams>([](auto& m) { m.set_isitcool(false); }), {}},
    {"ExitResultIsAlwaysEmpty", build<ExitResult>([](auto& m) { m.set_code(0); }), {}},
    {"FullDiskAccessRetryOk",
     build<FullDiskAccessRetry>([](auto& m) { m.set_ok(true); }),
     {0x08, 0x01}},
    {"StartResultOk", build<StartResult>([](auto& m) { m.set_status(OK); }), {0x08, 0x01}},
    {"StartResultUnspecified", build<StartResult>([](auto& m) { m.set_status(UNSPECIFIED); }), {}},
    {"TestingOperationAtDefaults",
     build<TestingOperation>([](auto& m) {
       // All three values are the zero of their field, and these fields do not record presence, so
       // setting them leaves no trace in the bytes.
       m.set_id(0);
       m.set_type(TestingOperation::CHILDREN_ENUMERATION);
       m.set_side(TestingOperation::DISK);
     }),
     {}},
    {"Select2FAMethodTotp",
     build<Select2FAMethodParams>(
         [](auto& m) { m.set_method(SingleUiEvent::METHODS_FOR_2FA_TOTP); }),
     {0x10, 0x03}},
    {"DriverIsAvailableTrue",
     build<DriverIsAvailableResult>([](auto& m) { m.set_is_available(true); }),
     {0x08, 0x01}},
    {"DismissConflictWithoutDomain",
     build<DismissConflictParams>([](auto& m) { m.set_id(7); }),
     {0x10, 0x07}},
    {"ShareResultWithOnlyShareId",
     build<ShareResult>([](auto& m) { m.set_shareid("s"); }),
     {0x1A, 0x01, 's'}},
    {"PermissionEntryWriteSkipsUnusedNumberSix",
     build<GetPathShareWithPermissionsEntry>([](auto& m) { m.set_write(true); }),
     {0x38, 0x01}},
    {"CommunityEditionIsFieldSixtyEight",
     build<CustomizationData>([](auto& m) { m.set_communityedition(1); }),
     {0xA0, 0x04, 0x01}},
    {"DeviceNodeIsFieldOne",
     build<CustomizationData>([](auto& m) { m.set_devicenode("x"); }),
     {0x0A, 0x01, 'x'}},
    {"FileInfoOrderIsFieldTwentyFour",
     build<GetFileInfoEntry>([](auto& m) { m.set_order(1); }),
     {0xC0, 0x01, 0x01}},

    // Scalar encodings: plain varints, doubles as fixed 64 bits.
    {"ConflictTimestampIsLittleEndianDouble",
     build<ConflictEntry>([](auto& m) { m.set_timestamp(1.5); }),
     {0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}},
    {"NegativeInt64IsATenByteVarint",
     build<SendShareToEmailEntry>([](auto& m) { m.set_status(-1); }),
     {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    {"FileIdentifierThreeHundred",
     build<FileIdentifier>([](auto& m) { m.set_id(300); }),
     {0x08, 0xAC, 0x02}},
    {"FileIdentifierMinusOne",
     build<FileIdentifier>([](auto& m) { m.set_id(-1); }),
     {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    {"EmptyItemVersion",
     build<ItemVersion>([](auto& m) {
       // Setting either field to zero is the same as never setting it; a reader cannot tell the
       // two apart.
       m.set_size(0);
       m.set_lastmodified(0);
     }),
     {}},

    // Repeated fields: numbers and enums packed, even a single default
    // element; strings and messages one record each.
    {"SingleDefaultAreaIsPacked",
     build<SingleUiEvent>([](auto& m) { m.add_areas(SingleUiEvent::AREA_GENERAL); }),
     {0x22, 0x01, 0x00}},
    {"TwoAreasArePacked",
     build<SingleUiEvent>([](auto& m) {
       // Both values share one record: key 0x22 (field 4, length-prefixed), length 2, then 1 and 2
       // in the order they were added.
       m.add_areas(SingleUiEvent::AREA_LOCKING);
       m.add_areas(SingleUiEvent::AREA_CONFLICT);
     }),
     {0x22, 0x02, 0x01, 0x02}},
    {"PackedIdsBeforeDomain",
     build<RunTestingOperationsParams>([](auto& m) {
       // The length counts bytes, not elements: 3 and 0 take one byte each and 300 takes two (0xAC
       // 0x02, or 44 + 2 * 128), which makes 4. The zero is written, since dropping it would
       // shorten the list.
       m.add_ids(3);
       m.add_ids(0);
       m.add_ids(300);
       m.mutable_domain();
     }),
     {0x0A, 0x04, 0x03, 0x00, 0xAC, 0x02, 0x12, 0x00}},
    {"TwoDefaultConflictEntries",
     build<ConflictEntries>([](auto& m) {
       // Two records of length zero. An element at its defaults still needs its record, or the
       // number of conflicts would be lost.
       m.add_conflicts();
       m.add_conflicts();
     }),
     {0x0A, 0x00, 0x0A, 0x00}},
    {"UnpinWithOneIdentifier",
     build<PinParams>([](auto& m) {
       const std::string identifier = "a";
       // Leaves no bytes, because this field has no presence: a request to unpin differs from one
       // to pin by the missing field. The output therefore starts at the identifier, field 3.
       m.set_pin(false);
       m.add_identifier(identifier);
     }),
     {0x1A, 0x01, 'a'}},
};

// Uses the case name instead of an index, so a failure names the case and inserting a new one does
// not rename the others.
INSTANTIATE_TEST_SUITE_P(Schema, EncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes from a newer or older peer: what the decoded value holds, and the bytes
// written when it is encoded again.
struct DecodeCase {
  const char* name;
  std::function<std::unique_ptr<Message>()> make;
  Bytes input;
  // Looks at the decoded message before it is encoded again.
  std::function<void(const Message&)> check;
  // Differs from the input where the encoder picks another form: known fields come first in number
  // order, unknown ones follow, and unpacked lists become packed.
  Bytes reencoded;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Parsing must succeed even with field or enum numbers the schema does not have. A fatal assertion
// inside check leaves only that function, so the bytes are still compared afterwards.
TEST_P(DecodeTest, KeepsWhatItDoesNotKnowAndWritesItBack) {
  std::unique_ptr<Message> message = GetParam().make();
  ASSERT_TRUE(message->ParseFromString(toString(GetParam().input)));
  GetParam().check(*message);
  EXPECT_EQ(hex(message->SerializeAsString()), hex(toString(GetParam().reencoded)));
}

// Adapts a check on a concrete type to one on Message. The cast is not verified at run time, so T
// must be the same type that the case gives to build.
template <class T>
std::function<void(const Message&)> expect(std::function<void(const T&)> check) {
  return [check](const Message& m) {
    check(static_cast<const T&>(m));
  };
}

// Inputs are read with the same key rule as above. In NewerSystemStatusField, 0x90 0x01 is 16 +
// 128 = 144, field 18, which the schema does not know; it arrives before field 1 and is written
// after it.
const DecodeCase kDecodeCases[] = {
    {"UnknownStartResultNumber",
     build<StartResult>([](auto&) {}),
     {0x08, 0x28},
     expect<StartResult>([](const auto& m) { EXPECT_EQ(static_cast<int>(m.status()), 40); }),
     {0x08, 0x28}},
    {"UnknownTwoFactorMethod",
     build<Select2FAMethodParams>([](auto&) {}),
     {0x10, 0x09},
     expect<Select2FAMethodParams>(
         [](const auto& m) { EXPECT_EQ(static_cast<int>(m.method()), 9); }),
     {0x10, 0x09}},
    {"UnusedSettingKeyFifteen",
     build<Setting>([](auto&) {}),
     {0x08, 0x0F},
     expect<Setting>([](const auto& m) {
       // Enums here are open: 15 is stored in the field as a plain number although no enumerator
       // has that value, so code that switches on the key needs a branch for unknown values.
       EXPECT_EQ(static_cast<int>(m.key()), 15);
       EXPECT_FALSE(Setting::SettingKey_IsValid(m.key()));
     }),
     {0x08, 0x0F}},
    {"SettingKeySixteenIsTeamFolderAccount",
     build<Setting>([](auto&) {}),
     {0x08, 0x10},
     expect<Setting>([](const auto& m) { EXPECT_EQ(m.key(), Setting::TEAM_FOLDER_ACCOUNT); }),
     {0x08, 0x10}},
    {"SettingKeyAboveTheLast",
     build<Setting>([](auto&) {}),
     {0x08, 0x48},
     expect<Setting>([](const auto& m) { EXPECT_EQ(static_cast<int>(m.key()), 72); }),
     {0x08, 0x48}},
    {"UnknownRemovalModeIsStillSet",
     build<RemoveDomainParams>([](auto&) {}),
     {0x10, 0x07},
     expect<RemoveDomainParams>([](const auto& m) {
       // The unknown number counts as a set value. If it were put aside as an unknown field, this
       // would be false and the caller would see no mode at all.
       EXPECT_TRUE(m.has_domainremovalmode());
       EXPECT_EQ(static_cast<int>(m.domainremovalmode()), 7);
     }),
     {0x10, 0x07}},
    {"OpenEnumsInAnAddedEvent",
     build<SingleUiEvent>([](auto&) {}),
     {0x08, 0x1E, 0x22, 0x01, 0x07},
     expect<SingleUiEvent>([](const auto& m) {
       EXPECT_EQ(static_cast<int>(m.eventtype()), 30);
       // Fatal, so that areas(0) is not read from an empty list.
       ASSERT_EQ(m.areas_size(), 1);
       EXPECT_EQ(static_cast<int>(m.areas(0)), 7);
       // The input has no record for this field, so it reads as its zero value.
       EXPECT_EQ(m.importance(), SingleUiEvent::IMPORTANCE_UNSPECIFIED);
     }),
     {0x08, 0x1E, 0x22, 0x01, 0x07}},
    {"UnpackedAreasReadAsTheSameList",
     build<SingleUiEvent>([](auto&) {}),
     {0x20, 0x01, 0x20, 0x02},
     expect<SingleUiEvent>([](const auto& m) {
       // Key 0x20 is field 4 as a plain varint, once per element. The parser accepts this form as
       // well as the packed one, but writes the list back packed under key 0x22.
       ASSERT_EQ(m.areas_size(), 2);
       EXPECT_EQ(m.areas(0), SingleUiEvent::AREA_LOCKING);
       EXPECT_EQ(m.areas(1), SingleUiEvent::AREA_CONFLICT);
     }),
     {0x22, 0x02, 0x01, 0x02}},
    {"UnknownFieldOfAnEmptyReply",
     build<OpenWebDrmFileResult>([](auto&) {}),
     {0x08, 0x01},
     expect<OpenWebDrmFileResult>(
         [](const auto& m) { EXPECT_FALSE(vx::messagesEqual(m, OpenWebDrmFileResult())); }),
     {0x08, 0x01}},
    {"UnknownFieldGoesAfterTheKnownOnes",
     build<TestingOperation>([](auto&) {}),
     {0x2A, 0x01, 'x', 0x08, 0x01},
     expect<TestingOperation>([](const auto& m) { EXPECT_EQ(m.id(), 1); }),
     {0x08, 0x01, 0x2A, 0x01, 'x'}},
    {"UnusedPermissionNumberSixIsKept",
     build<GetPathShareWithPermissionsEntry>([](auto&) {}),
     {0x30, 0x01},
     expect<GetPathShareWithPermissionsEntry>([](const auto& m) {
       // Field 6 has no accessor, so the comparison is the way to see that it was kept: the
       // unknown field makes the message unequal to an empty one.
       EXPECT_FALSE(vx::messagesEqual(m, GetPathShareWithPermissionsEntry()));
     }),
     {0x30, 0x01}},
    {"NewerSystemStatusField",
     build<SystemStatusData>([](auto&) {}),
     {0x90, 0x01, 0x05, 0x08, 0x02},
     expect<SystemStatusData>([](const auto& m) { EXPECT_EQ(m.apilevel(), 2); }),
     {0x08, 0x02, 0x90, 0x01, 0x05}},
    {"NewerProviderFileInfoField",
     build<ProviderFileInfoResult>([](auto&) {}),
     {0x58, 0x01, 0xA8, 0x01, 0x01},
     expect<ProviderFileInfoResult>([](const auto& m) { EXPECT_TRUE(m.directlinksset()); }),
     {0x58, 0x01, 0xA8, 0x01, 0x01}},
    {"CustomizationFieldAfterTheLast",
     build<CustomizationData>([](auto&) {}),
     {0xD0, 0x04, 0x01, 0xCA, 0x04, 0x01, 'x'},
     expect<CustomizationData>(
         [](const auto& m) { EXPECT_EQ(m.mobilesmartbannerdisabled(), "x"); }),
     {0xCA, 0x04, 0x01, 'x', 0xD0, 0x04, 0x01}},
};

INSTANTIATE_TEST_SUITE_P(Schema, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading a missing sub-message gives a shared default and does not create it, so code that must
// tell absent from empty has to ask has_domain. Calling mutable_domain does create it, even when
// nothing is set on the result.
TEST(PresenceTest, AbsentSubMessageReadsAsDefaultButIsNotPresent) {
  SetSettingsParams absent;
  SetSettingsParams present;
  present.mutable_domain();
  EXPECT_FALSE(absent.has_domain());
  EXPECT_EQ(absent.domain().id(), "");
  EXPECT_TRUE(present.has_domain());
  EXPECT_FALSE(vx::messagesEqual(absent, present));
}

// The false value travels as the two bytes 0x58 0x00, so the receiver can tell an explicit no from
// a field that was left out.
TEST(PresenceTest, OptionalFieldSetToDefaultSurvivesARoundTrip) {
  SendShareToEmailParams set;
  set.set_sharepassword(false);
  SendShareToEmailParams decoded;
  ASSERT_TRUE(decoded.ParseFromString(set.SerializeAsString()));
  EXPECT_TRUE(decoded.has_sharepassword());
  EXPECT_FALSE(vx::messagesEqual(decoded, SendShareToEmailParams()));
}

// The underscore exists only in the generated C++ names. Code that finds fields by name through a
// descriptor must use the schema's own spelling.
TEST(KeywordFieldTest, KeywordNamesGetATrailingUnderscoreAccessorAndKeepTheirSchemaName) {
  GetPathShareWithPermissionsPermission permission;
  permission.add_public_()->set_delete_(true);
  // The doubled underscore is the one added to the keyword followed by the one that begins the
  // _size suffix.
  EXPECT_EQ(permission.public__size(), 1);
  EXPECT_TRUE(permission.public_(0).delete_());
  // The argument of field is a position in declaration order, while FindFieldByNumber below takes
  // the number used on the wire.
  EXPECT_EQ(GetPathShareWithPermissionsPermission::descriptor()->field(0)->name(), "public");
  EXPECT_EQ(GetPathShareWithPermissionsEntry::descriptor()->FindFieldByNumber(10)->name(),
            "delete");
}

}  // namespace
