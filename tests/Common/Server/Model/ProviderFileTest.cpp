/*
 * Checks how a file record is filled from a server entry, presented to the file provider system,
 * and stored as JSON. Text fields enter through toDbFile, which sets the flag word, times, size
 * and name; the identifier, capability, date, version and decoration methods then derive their
 * answers from those fields. Encode and decode carry the fields through JSON and refuse values
 * that do not fit. Tables of cases cover the flag bits, and most expected values are written as
 * raw numbers so that a change in the stored or published form shows up.
 */
#include <gtest/gtest.h>

#include "Common/Server/Model/ProviderFile.h"
#include "Common/Server/Model/ProviderFileExtraInfo.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

// The default id 42 is an ordinary one. A file left with its default id is the root container,
// whose capabilities come out as 1 even with no flag set, so it would hide the effect of the flags
// under test.
ProviderFile fileWith(FileFlags flags, std::int64_t id = 42) {
  ProviderFile file;
  file.id = id;
  file.name = "report.pdf";
  file.flags = flags;
  return file;
}

FileFlags flagsOf(std::uint32_t raw) {
  return FileFlags(raw);
}

// A case named by the flags it sets ("EncryptedFolder_ReadDenied", "None").
template <class Case>
std::string nameOfFlags(const ::testing::TestParamInfo<Case>& info) {
  // Names come from the flags alone, so two cases with equal flags in one suite would clash, and
  // GoogleTest refuses duplicate names.
  return test::testCaseName(optionDescription(flagsOf(info.param.flags)));
}

// Each constant is a single bit of the raw word, so cases can combine them with OR. Spelling the
// numbers out pins the bit positions themselves.
constexpr std::uint32_t kDirectory = 0x1, kMaterialized = 0x2, kPinned = 0x8, kPinnedRec = 0x40,
                        kReadDenied = 0x80, kWriteDenied = 0x100, kEncryptedFolder = 0x800,
                        kDeleteDenied = 0x1000, kRenameDenied = 0x2000,
                        kDirectLinkAllowed = 0x40000, kIsDLPProtected = 0x800000,
                        kLocked = 0x10000000, kTopPinRoot = 0x20000000, kDisallowSync = 0x40000000;

// Two ids are reserved: 0, the default, is the root container and -5 is "RevisionFile", and the
// same holds for parents. Other ids become the Base64 form of a 0x08 byte followed by the id as a
// varint. These strings identify items to the system, so a change in the encoding would give known
// items new identities.
TEST(ProviderFileTest, IdentifiersOfTheReservedNumbersAndOthers) {
  ProviderFile root;
  EXPECT_EQ(root.itemIdentifier(), ProviderFile::rootContainerItemIdentifier);
  EXPECT_EQ(root.filename(), ProviderFile::rootContainerItemIdentifier);
  EXPECT_EQ(root.capabilities(), 1u);

  ProviderFile revision;
  revision.id = -5;
  revision.parent = -5;
  revision.name = "r";
  EXPECT_EQ(revision.itemIdentifier(), "RevisionFile");
  EXPECT_EQ(revision.parentItemIdentifier(), "RevisionFile");
  EXPECT_EQ(revision.capabilities(), 1u);
  EXPECT_EQ(revision.filename(), "r");

  ProviderFile item;
  item.id = 1;
  item.parent = 5;
  EXPECT_EQ(item.itemIdentifier(), "CAE=");        // 0x08 0x01
  EXPECT_EQ(item.parentItemIdentifier(), "CAU=");  // 0x08 0x05
  // 300 needs two varint bytes: its low seven bits are 0x2C, stored as 0xAC with the continuation
  // bit, and the remaining bits give 0x02.
  item.id = 300;
  EXPECT_EQ(item.itemIdentifier(), "CKwC");  // 0x08 0xAC 0x02
  // A negative id is written as its full 64-bit pattern: nine bytes of 0xFF and a final 0x01 after
  // the leading 0x08.
  item.id = -1;
  EXPECT_EQ(item.itemIdentifier(), "CP///////////wE=");  // ten-byte varint
  item.parent = 0;
  EXPECT_EQ(item.parentItemIdentifier(), ProviderFile::rootContainerItemIdentifier);
}

TEST(ProviderFileTest, FilenamePrefersANonEmptyDisplayName) {
  ProviderFile file = fileWith(flagsOf(0));
  EXPECT_EQ(file.filename(), "report.pdf");
  file.displayName = "Report";
  EXPECT_EQ(file.filename(), "Report");
}

// The two masks differ in one bit: 23 is 7 plus 16, and the 16 is present only when the directory
// flag is missing.
TEST(ProviderFileTest, TypeAndFileSystemFlagsFollowDirectory) {
  EXPECT_EQ(fileWith(flagsOf(kDirectory)).contentType(), "public.folder");
  EXPECT_EQ(fileWith(flagsOf(kDirectory)).fileSystemFlags(), 7u);
  EXPECT_EQ(fileWith(flagsOf(0)).contentType(), "public.item");
  EXPECT_EQ(fileWith(flagsOf(0)).fileSystemFlags(), 23u);
}

struct CapabilityCase {
  std::uint32_t flags;
  std::uint32_t capabilities;
};

class ProviderFileCapabilityTest : public ::testing::TestWithParam<CapabilityCase> {};

// An unrestricted file has 111, which is 64+32+8+4+2+1, and each restriction clears bits from it.
// Read denial or DLP protection clears 1, write denial 2, rename denial 4 and 8, delete denial 4
// and 32, pinning 64. Bits shared by two denials are cleared once, so rename with delete gives
// 111-44=67, not 111-12-36. An encrypted folder loses 2, 4, 8 and 32, which leaves 65.
TEST_P(ProviderFileCapabilityTest, DeniedBitsRemoveCapabilities) {
  EXPECT_EQ(fileWith(flagsOf(GetParam().flags)).capabilities(), GetParam().capabilities)
      << std::hex << GetParam().flags;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ProviderFileCapabilityTest,
    ::testing::Values(CapabilityCase{0, 111}, CapabilityCase{kReadDenied, 110},
                      CapabilityCase{kIsDLPProtected, 110}, CapabilityCase{kEncryptedFolder, 65},
                      CapabilityCase{kEncryptedFolder | kReadDenied, 64},
                      CapabilityCase{kWriteDenied, 109}, CapabilityCase{kRenameDenied, 99},
                      CapabilityCase{kDeleteDenied, 75},
                      CapabilityCase{kRenameDenied | kDeleteDenied, 67},
                      CapabilityCase{kPinned, 47}, CapabilityCase{kPinned | kEncryptedFolder, 1},
                      CapabilityCase{kWriteDenied | kRenameDenied | kDeleteDenied | kPinned, 1}),
    nameOfFlags<CapabilityCase>);

TEST(ProviderFileTest, ModificationDatePrefersALaterLocalTime) {
  ProviderFile file;
  file.lastmodified = 1000;
  // Turns fractional seconds since the epoch into the clock's own duration, so that the expected
  // dates can be compared exactly.
  const auto at = [](double seconds) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds)));
  };
  EXPECT_EQ(file.contentModificationDate(), at(1000));
  file.lastmodifiedLocal = 900;
  EXPECT_EQ(file.contentModificationDate(), at(1000));
  file.lastmodifiedLocal = 1000;
  EXPECT_EQ(file.contentModificationDate(), at(1000));
  file.lastmodifiedLocal = 1500.5;
  EXPECT_EQ(file.contentModificationDate(), at(1500.5));
  // Comparisons with NaN are false, so an unusable local time never counts as later and the server
  // time stands.
  file.lastmodifiedLocal = std::nan("");
  EXPECT_EQ(file.contentModificationDate(), at(1000));
}

// The content version depends on size and modification time, the metadata version also on the
// names. A rename must leave the content version alone, or the system could take the file's bytes
// for changed. A new size moves both.
TEST(ProviderFileTest, ItemVersionSeparatesContentFromMetadata) {
  ProviderFile a;
  a.size = 10;
  // The fraction is there to be dropped: only the whole seconds, 1700000000, reach the version
  // bytes checked at the end.
  a.lastmodified = 1700000000.9;
  a.parent = 3;
  a.name = "a.txt";
  ProviderFile renamed = a;
  renamed.name = "b.txt";
  renamed.displayName = "shown";
  EXPECT_EQ(a.itemVersion().contentVersion, renamed.itemVersion().contentVersion);
  EXPECT_NE(a.itemVersion().metadataVersion, renamed.itemVersion().metadataVersion);
  ProviderFile grown = a;
  grown.size = 11;
  EXPECT_NE(a.itemVersion().contentVersion, grown.itemVersion().contentVersion);
  EXPECT_NE(a.itemVersion().metadataVersion, grown.itemVersion().metadataVersion);
  // size 10, whole seconds 1700000000
  EXPECT_EQ(a.itemVersion().contentVersion, std::string("\x08\x0a\x10\x80\xe2\xcf\xaa\x06", 8));
}

// Zero fields are left out of the encoding, so an item with nothing set has versions that are
// present but empty. An infinite time must still give a content version, although it has no
// whole-second value.
TEST(ProviderFileTest, EmptyItemHasEmptyVersions) {
  ProviderFile empty;
  EXPECT_EQ(empty.itemVersion().contentVersion, "");
  EXPECT_EQ(empty.itemVersion().metadataVersion, "");
  ProviderFile endless;
  endless.lastmodified = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(endless.itemVersion().contentVersion.has_value());
}

// Server times beyond the clock's 64-bit nanosecond range are held at the
// clock's ends instead of wrapping round (1e10 s, year 2286, once became 1677).
TEST(ProviderFileTest, ServerTimesOutsideTheClockAreHeldAtItsEnds) {
  using Clock = std::chrono::system_clock;
  // 9e9 seconds is 9e18 nanoseconds, just under the 64-bit limit of about 9.22e18, so it converts
  // exactly; 1e10 seconds would need 1e19 and is held at the maximum. NaN has no nearer end and
  // gives the epoch.
  const struct {
    const char* modified;
    Clock::time_point date;
  } cases[] = {
      {"9e9", Clock::time_point(std::chrono::seconds(9'000'000'000))},
      {"1e10", Clock::time_point::max()},
      {"1e19", Clock::time_point::max()},
      {"inf", Clock::time_point::max()},
      {"-1e10", Clock::time_point::min()},
      {"-inf", Clock::time_point::min()},
      {"nan", Clock::time_point()},
  };
  // The times go in as server text, so parsing and conversion are tested together, and the content
  // version must exist for these extreme values too.
  for (const auto& [modified, date] : cases) {
    ProviderFile file;
    ProviderFile::toDbFile(file, {{"modifiedepochutc", modified}});
    EXPECT_EQ(file.contentModificationDate(), date) << modified;
    EXPECT_TRUE(file.itemVersion().contentVersion.has_value()) << modified;
  }
  // The local time is later and is therefore chosen, and it must be held at the end of the clock
  // just as a server time is.
  ProviderFile later;
  later.lastmodified = 1e10;
  later.lastmodifiedLocal = 1e11;
  EXPECT_EQ(later.contentModificationDate(), Clock::time_point::max());
}

struct UserInfoCase {
  std::uint32_t flags;
  std::uint64_t f;
};

class ProviderFileUserInfoTest : public ::testing::TestWithParam<UserInfoCase> {};

// The single entry "f" is a sum of bits. Direct link permission adds 4 and a top pin root adds 2.
// The 1 is given to a directory that is neither pinned, nor a pin root, nor barred from syncing.
// So a directory with link permission gives 1+4=5, and one that is merely pinned gives 0.
TEST_P(ProviderFileUserInfoTest, PublishesPinAndLinkRights) {
  const auto info = fileWith(flagsOf(GetParam().flags)).userInfo();
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info.at("f"), GetParam().f) << std::hex << GetParam().flags;
}

INSTANTIATE_TEST_SUITE_P(Flags, ProviderFileUserInfoTest,
                         ::testing::Values(UserInfoCase{kDirectory, 1},
                                           UserInfoCase{kDirectory | kDirectLinkAllowed, 5},
                                           UserInfoCase{kDirectory | kTopPinRoot, 2},
                                           UserInfoCase{kTopPinRoot | kDirectLinkAllowed, 6},
                                           UserInfoCase{kDirectory | kPinned, 0},
                                           UserInfoCase{kDirectory | kDisallowSync, 0},
                                           UserInfoCase{0, 0}, UserInfoCase{kDirectLinkAllowed, 4}),
                         nameOfFlags<UserInfoCase>);

// The result is compared as a vector, so the order counts: lock, then pin, then checkmark. A
// materialized and pinned directory gets no checkmark until the recursive pin bit is set as well,
// whereas a plain file needs no such bit.
TEST(ProviderFileTest, DecorationsInTheirOrder) {
  const std::string prefix = "com.corvexa.quorle";
  EXPECT_EQ(fileWith(flagsOf(kLocked | kTopPinRoot | kMaterialized | kPinned)).decorations(),
            (std::vector<std::string>{prefix + ".lockedbyuser", prefix + ".pinned",
                                      prefix + ".checkmark"}));
  EXPECT_TRUE(fileWith(flagsOf(kDirectory | kMaterialized | kPinned)).decorations().empty());
  EXPECT_EQ(fileWith(flagsOf(kDirectory | kMaterialized | kPinned | kPinnedRec)).decorations(),
            (std::vector<std::string>{prefix + ".checkmark"}));
  EXPECT_TRUE(fileWith(flagsOf(0)).decorations().empty());
}

TEST(ProviderFileTest, CodingRoundTripsAndNeedsEveryKeyButLocalTime) {
  ProviderFile file = fileWith(flagsOf(kDirectory | kLocked));
  file.parent = 7;
  file.size = 99;
  file.lastmodified = 12.5;
  file.version = 3;
  file.displayName = "Shown";
  file.etag = "e1";
  file.lockfileid = 4;
  auto coded = file.encode();
  // An unset local time is left out of the JSON altogether, which is why decode must accept its
  // absence.
  EXPECT_FALSE(coded.contains("lastmodifiedLocal"));
  const auto back = ProviderFile::decode(coded);
  // Comparing the encoded forms covers all the encoded fields at once.
  EXPECT_EQ(back.encode(), coded);
  EXPECT_EQ(back.lastmodifiedLocal, std::nullopt);

  file.lastmodifiedLocal = 20;
  EXPECT_EQ(ProviderFile::decode(file.encode()).lastmodifiedLocal, 20);

  // Any change to the stored keys has to reckon with this strictness: a record lacking etag is
  // rejected, not filled with a default, and a number stored as text is not converted.
  auto withoutEtag = coded;
  withoutEtag.erase("etag");
  EXPECT_THROW(ProviderFile::decode(withoutEtag), nlohmann::json::exception);
  auto wrongType = coded;
  wrongType["size"] = "99";
  EXPECT_THROW(ProviderFile::decode(wrongType), nlohmann::json::exception);
}

// A number is taken only when its field holds it exactly; anything else
// fails the decoding instead of turning into another value.
TEST(ProviderFileTest, DecodingRefusesNumbersItsFieldCannotHold) {
  const auto coded = fileWith(flagsOf(0)).encode();
  // The large values sit at or past a field's limit: 9223372036854775808 is one more than a signed
  // 64-bit id can hold, 4294967296 one more than the 32-bit flags, and 1.8446744073709552e19 is 2
  // to the power 64, one more than the largest size. Fractions, booleans and texts are refused
  // whatever their value.
  const struct {
    const char* key;
    nlohmann::json value;
  } refused[] = {
      {"id", 1.5},
      {"id", 1e30},
      {"id", 9223372036854775808ull},
      {"parent", -9.3e18},
      {"flags", -1},
      {"flags", 4294967296ll},
      {"size", -1},
      {"size", 1.8446744073709552e19},
      {"version", true},
      {"lockfileid", -1},
      {"lockfileid", "4"},
  };
  for (const auto& [key, value] : refused) {
    // Starting from a fresh valid copy means that the changed key alone can cause the exception.
    auto changed = coded;
    changed[key] = value;
    EXPECT_THROW(ProviderFile::decode(changed), nlohmann::json::exception)
        << key << " " << value.dump();
    EXPECT_THROW(ProviderFileExtraInfo::decode(changed), nlohmann::json::exception)
        << key << " " << value.dump();
  }

  // The counterpart to the refusals: the extreme values of each type pass unchanged, a double such
  // as 5.0 is taken for an integer because nothing is lost, and an integer is accepted for the
  // time.
  auto edges = coded;
  edges["id"] = 5.0;
  edges["parent"] = std::numeric_limits<std::int64_t>::min();
  edges["flags"] = 4294967295u;
  edges["size"] = std::numeric_limits<std::uint64_t>::max();
  edges["version"] = std::int64_t{7};
  edges["lockfileid"] = 0.0;
  edges["lastmodified"] = 12;
  const auto file = ProviderFile::decode(edges);
  EXPECT_EQ(file.id, 5);
  EXPECT_EQ(file.parent, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(file.flags.rawValue, 4294967295u);
  EXPECT_EQ(file.size, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(file.version, 7);
  EXPECT_EQ(file.lockfileid, 0u);
  EXPECT_EQ(file.lastmodified, 12.0);
}

// Decoding restores the base file's fields but leaves the modifier and viewer flag at their
// defaults even when the JSON carries them. Code that needs those two has to take them from a
// server entry through fromServerEntry.
TEST(ProviderFileTest, ExtraInfoDecodingIgnoresItsOwnKeys) {
  auto coded = fileWith(flagsOf(0)).encode();
  coded["lastmodifiedby"] = "bob";
  coded["drmwebviewer"] = true;
  const auto file = ProviderFileExtraInfo::decode(coded);
  EXPECT_EQ(file.lastmodifiedby, "");
  EXPECT_FALSE(file.drmwebviewer);
  EXPECT_EQ(file.name, "report.pdf");
}

// This record leads to a flag word of 0, so in a case built on it the expected bits come from the
// entries that the case names. An extra with an existing key replaces the permissive value.
replytext::Record permissive(replytext::Record extra = {}) {
  replytext::Record record = {{"candownload", "1"},      {"canupload", "1"},
                              {"canrename", "1"},        {"candelete", "1"},
                              {"isdownloadstable", "1"}, {"isdatasyncable", "1"}};
  for (auto& [key, value] : extra) record[key] = value;
  return record;
}

struct EntryCase {
  const char* label;
  replytext::Record record;
  std::uint32_t flags;
};

class ToDbFileFlagTest : public ::testing::TestWithParam<EntryCase> {};

// Missing permissions count as denied, except deletion: the empty entry sets the read, write and
// rename bits but not kDeleteDenied, which takes an explicit "0". Values are matched as exact
// text, so "yes" does not grant an upload and "DIR" is not a directory.
TEST_P(ToDbFileFlagTest, SetsTheBitsOfTheEntry) {
  ProviderFile file;
  ProviderFile::toDbFile(file, GetParam().record);
  EXPECT_EQ(file.flags.rawValue, GetParam().flags) << GetParam().label;
}

constexpr std::uint32_t kNonSyncable = 0x2000000, kUnstable = 0x100000;

// The path's first component decides the link bit, matched whole, so "/SHAREDX/a" gets nothing.
// Below SHARED, issyncable matters only for a path of exactly three components such as
// "/SHARED/alice/Projects": "0" sets both kDisallowSync and kNonSyncable, a missing value only
// kNonSyncable, and "1" neither. One level higher or lower it is ignored.
INSTANTIATE_TEST_SUITE_P(
    Entries, ToDbFileFlagTest,
    ::testing::Values(
        EntryCase{"all permitted", permissive(), 0},
        EntryCase{"empty entry",
                  {},
                  kReadDenied | kWriteDenied | kRenameDenied | kUnstable | kNonSyncable},
        EntryCase{"candelete 0", permissive({{"candelete", "0"}}), kDeleteDenied},
        EntryCase{"candelete false", permissive({{"candelete", "false"}}), 0},
        EntryCase{"type dir", permissive({{"type", "dir"}}), kDirectory},
        EntryCase{"type DIR", permissive({{"type", "DIR"}}), 0},
        EntryCase{"candownload 0", permissive({{"candownload", "0"}}), kReadDenied},
        EntryCase{"canupload yes", permissive({{"canupload", "yes"}}), kWriteDenied},
        EntryCase{"acl share encrypted etag lock",
                  permissive({{"cansetacls", "1"},
                              {"isshareable", "1"},
                              {"encryptedfolder", "1"},
                              {"canchangeetag", "1"},
                              {"checkcslock", "1"}}),
                  0x200 | 0x400 | kEncryptedFolder | 0x200000 | 0x400000},
        EntryCase{"external", permissive({{"path", "/EXTERNAL/share/a.txt"}}), kDirectLinkAllowed},
        EntryCase{"sharedx", permissive({{"path", "/SHAREDX/a"}}), 0},
        EntryCase{"shared top not syncable",
                  permissive({{"path", "/SHARED/alice/Projects"}, {"issyncable", "0"}}),
                  kDirectLinkAllowed | kDisallowSync | kNonSyncable},
        EntryCase{"shared top syncable missing", permissive({{"path", "/SHARED/alice/Projects"}}),
                  kDirectLinkAllowed | kNonSyncable},
        EntryCase{"shared top syncable",
                  permissive({{"path", "/SHARED/alice/Projects"}, {"issyncable", "1"}}),
                  kDirectLinkAllowed},
        EntryCase{"shared below top",
                  permissive({{"path", "/SHARED/alice/Projects/notes.txt"}, {"issyncable", "0"}}),
                  kDirectLinkAllowed},
        EntryCase{"shared owner only", permissive({{"path", "/SHARED/alice"}, {"issyncable", "0"}}),
                  kDirectLinkAllowed},
        EntryCase{"data not syncable", permissive({{"isdatasyncable", "0"}}), kNonSyncable}),
    test::LabelOfCase());

// toDbFile updates an existing record in place: it overwrites what the entry describes and leaves
// the id and display name as they were.
TEST(ToDbFileTest, ReadsNameEtagTimeAndSize) {
  ProviderFile file;
  file.id = 9;
  file.displayName = "kept";
  ProviderFile::toDbFile(file, permissive({{"path", "/EXTERNAL/share/a.txt"},
                                           {"etag", "e7"},
                                           {"modifiedepochutc", "1700000000.25"},
                                           {"fullsize", "12345"}}));
  EXPECT_EQ(file.name, "a.txt");
  EXPECT_EQ(file.etag, "e7");
  EXPECT_EQ(file.lastmodified, 1700000000.25);
  EXPECT_EQ(file.size, 12345u);
  EXPECT_EQ(file.id, 9);
  EXPECT_EQ(file.displayName, "kept");
}

struct NumberCase {
  const char* name;
  const char* modified;
  double lastmodified;
  const char* fullsize;
  std::uint64_t size;
};

class ToDbFileNumberTest : public ::testing::TestWithParam<NumberCase> {};

// A number must fill the whole text, with no leading space or trailing letter, or the field
// becomes 0. Times accept floating-point forms, so "1e3" is 1000 and "0x10" is 16. Sizes accept
// plain digits up to 18446744073709551615; one more gives 0 and is not held at the maximum.
TEST_P(ToDbFileNumberTest, UnreadableNumbersGiveZero) {
  ProviderFile file;
  ProviderFile::toDbFile(
      file, {{"modifiedepochutc", GetParam().modified}, {"fullsize", GetParam().fullsize}});
  EXPECT_EQ(file.lastmodified, GetParam().lastmodified) << GetParam().modified;
  EXPECT_EQ(file.size, GetParam().size) << GetParam().fullsize;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToDbFileNumberTest,
    ::testing::Values(NumberCase{"LeadingSpaceTimeNegativeSize", " 12", 0, "-1", 0},
                      NumberCase{"FractionTimeLargestSize", "12.5", 12.5, "18446744073709551615",
                                 18446744073709551615ull},
                      NumberCase{"ExponentTimeSizeBeyondRange", "1e3", 1000, "18446744073709551616",
                                 0},
                      NumberCase{"HexTimeTrailingLetterSize", "0x10", 16, "12a", 0},
                      NumberCase{"TrailingLetterTimeEmptySize", "12x", 0, "", 0},
                      NumberCase{"EmptyTimeLeadingSpaceSize", "", 0, " 5", 0}),
    test::NameOfCase());

// Trailing and doubled slashes are skipped, so "/a/b/" and "/a//b" both give "b", while a lone "/"
// is kept as the name.
TEST(ToDbFileTest, NameIsTheLastPathComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/b/", "b"}, {"/a//b", "b"}, {"/", "/"}, {"plain", "plain"}, {"", ""}};
  for (const auto& [path, name] : cases) {
    ProviderFile file;
    ProviderFile::toDbFile(file, {{"path", path}});
    EXPECT_EQ(file.name, name) << path;
  }
  // An entry without a path clears the old name instead of keeping it, unlike the id and display
  // name.
  ProviderFile unnamed;
  unnamed.name = "old";
  ProviderFile::toDbFile(unnamed, {});
  EXPECT_EQ(unnamed.name, "");
}

TEST(ToDbFileTest, ExtraInfoTakesModifierAndViewerFlag) {
  const auto viewer = ProviderFileExtraInfo::fromServerEntry(
      permissive({{"lastmodifiedby", "bob"}, {"drmwebviewer", "1"}}));
  EXPECT_EQ(viewer.lastmodifiedby, "bob");
  EXPECT_TRUE(viewer.drmwebviewer);
  // The viewer flag is set by "1" and by none of these other spellings.
  for (const char* text : {"0", "yes", "true"}) {
    EXPECT_FALSE(ProviderFileExtraInfo::fromServerEntry({{"drmwebviewer", text}}).drmwebviewer)
        << text;
  }
  const auto plain = ProviderFileExtraInfo::fromServerEntry(permissive());
  EXPECT_EQ(plain.lastmodifiedby, "");
  EXPECT_FALSE(plain.drmwebviewer);
}

}  // namespace
}  // namespace vx
