/*
 * Writes property lists into temporary folders as XML, binary, OpenStep text or raw bytes, reads
 * them back, and compares the kept entries and, in most tests, the exact log lines. Trees built
 * from MakeNode callables pass through dictionary and writePlist, which frees them; texts and
 * damaged bytes go straight to writeBytes. describe flattens a result into lines, so one
 * comparison covers key, kind and value. Log lines are compared as a whole, so a capture has to be
 * in place before the read it checks. The fixture near the end redirects the preferences folder
 * and tests how the default and override lists are merged.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "Common/Utilities/Constants.h"
#include "Common/Utilities/MassDeploymentPlistParser.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;
using MakeNode = std::function<plist_t()>;

// Only the formats written through the plist library; OpenStep texts are given as literal bytes
// instead.
enum class Format { xml, binary };

// Replaces whatever file is at the path. The stream is a temporary, so it is flushed and closed at
// the end of the statement and a read right after it sees the whole content.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the property list in the format and frees it.
void writePlist(const std::filesystem::path& path, plist_t root, Format format) {
  // The library allocates the buffer and reports its length. The length is needed because a binary
  // list contains NUL bytes, at which a plain C string would end.
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == Format::xml) {
    plist_to_xml(root, &bytes, &length);
    writeBytes(path, std::string(bytes, length));
    plist_to_xml_free(bytes);
  } else {
    plist_to_bin(root, &bytes, &length);
    writeBytes(path, std::string(bytes, length));
    plist_to_bin_free(bytes);
  }
  // Frees the children too, so a caller must not use the root, or any node placed in it, after
  // this call.
  plist_free(root);
}

// Calls every maker once, so each call builds new nodes, and plist_dict_set_item hands them to the
// dictionary. Test parameters therefore hold makers and not nodes: a node shared by the XML and
// the binary run would already be freed in the second one.
plist_t dictionary(const std::vector<std::pair<std::string, MakeNode>>& entries) {
  plist_t dict = plist_new_dict();
  for (const auto& [key, make] : entries) plist_dict_set_item(dict, key.c_str(), make());
  return dict;
}

MakeNode text(std::string value) {
  return [value] {
    return plist_new_string(value.c_str());
  };
}
// The cast turns -1 into 2^64 - 1. NegativeIntegerRejected relies on the reader turning that back,
// as it expects '-1' in the log.
MakeNode integer(int64_t value) {
  return [value] {
    return plist_new_uint(static_cast<uint64_t>(value));
  };
}
MakeNode boolean(bool value) {
  return [value] {
    return plist_new_bool(value ? 1 : 0);
  };
}
MakeNode real(double value) {
  return [value] {
    return plist_new_real(value);
  };
}

// "key='text'" or "key=integer", in key order.
Lines describe(const std::map<std::string, ConfigValue>& entries) {
  Lines lines;
  for (const auto& [key, value] : entries) {
    // Quotes mark texts, so a text 1 would give lockonopen='1' and differ from the integer's
    // lockonopen=1.
    if (const auto* textValue = std::get_if<std::string>(&value)) {
      lines.push_back(key + "='" + *textValue + "'");
    } else {
      lines.push_back(key + "=" + configValueDescription(value));
    }
  }
  return lines;
}

// The value is given as the reader describes it, not as it was built: an array holding en is
// "(en)", the real 0.5 is "0.5".
std::string invalid(const std::string& value, const std::string& key) {
  return "Skipping invalid value '" + value + "' for key '" + key + "' in config file.";
}

// One key with one value. Both lists are complete expectations: a kept entry must log nothing, and
// a rejected one must leave no entry.
struct EntryCase {
  // Becomes part of the test name, where GoogleTest accepts only letters, digits and underscores.
  const char* name;
  std::string key;
  MakeNode value;
  Lines entries;
  Lines log;
};

// Each row runs once per format, so a difference between the XML and the binary path shows up as
// one failing half of a pair.
class PlistEntryTest : public ::testing::TestWithParam<std::tuple<Format, EntryCase>> {};

TEST_P(PlistEntryTest, KeepsValidEntriesAndLogsTheOthers) {
  const auto& [format, c] = GetParam();
  test::TemporaryFolder folder;
  const auto file = folder.path() / "list.plist";
  writePlist(file, dictionary({{c.key, c.value}}), format);
  testing::LogLinesCapture log;
  const auto entries = readMassDeploymentConfigPlistFile(file);
  // A dictionary whose only entry is rejected still gives a value, an empty map; no value at all
  // means that the file held no dictionary. The assertion also guards the dereference below.
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(describe(*entries), c.entries);
  EXPECT_EQ(log.lines(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlistEntryTest,
    ::testing::Combine(
        ::testing::Values(Format::xml, Format::binary),
        ::testing::Values(
            EntryCase{"LogLevelLowerCased", "loglevel", text("Debug"), {"loglevel='debug'"}, {}},
            EntryCase{"ServerURLLowerCased", "serverurl",
                      text("https://VX.Example.com/Path"),
                      {"serverurl='https://vx.example.com/path'"},
                      {}},
            EntryCase{"ServerURLWithCapitalSchemeRejected", "serverurl",
                      text("HTTPS://vx.example.com"),
                      {},
                      {invalid("HTTPS://vx.example.com", "serverurl")}},
            EntryCase{"ProfileNameLowerCasedBeyondAscii", "profilename",
                      text("J\xC3\x9CRGEN"), {"profilename='j\xC3\xBCrgen'"}, {}},
            EntryCase{"EmptyProfileNameSkipped", "profilename", text(""), {},
                      {"Skipping key 'profilename' with empty value in config file."}},
            EntryCase{"StringOneIsNoNumber", "lockonopen", text("1"), {},
                      {invalid("1", "lockonopen")}},
            EntryCase{"IntegerOneAccepted", "lockonopen", integer(1), {"lockonopen=1"}, {}},
            EntryCase{"IntegerTwoRejected", "mutenotifications", integer(2), {},
                      {invalid("2", "mutenotifications")}},
            EntryCase{"NegativeIntegerRejected", "runatstartup", integer(-1), {},
                      {invalid("-1", "runatstartup")}},
            EntryCase{"BooleanCountsAsOneOrZero", "logintype", boolean(true), {"logintype=1"},
                      {}},
            EntryCase{"FalseCountsAsZero", "mutenotifications", boolean(false),
                      {"mutenotifications=0"}, {}},
            EntryCase{"WholeRealCountsAsInteger", "runatstartup", real(1.0), {"runatstartup=1"},
                      {}},
            EntryCase{"FractionalRealRejected", "runatstartup", real(0.5), {},
                      {invalid("0.5", "runatstartup")}},
            EntryCase{"DateRejectedWithItsDescription", "lockonopen",
                      [] { return plist_new_date(0, 0); }, {},
                      {invalid("2001-01-01 00:00:00 +0000", "lockonopen")}},
            EntryCase{"ArrayRejected", "language",
                      [] {
                        plist_t array = plist_new_array();
                        // Appending passes the string to the array, so freeing the root later
                        // frees it as well.
                        plist_array_append_item(array, plist_new_string("en"));
                        return array;
                      },
                      {},
                      {invalid("(en)", "language")}},
            EntryCase{"KeyInOtherLetterCaseUnsupported", "LogLevel", text("debug"), {},
                      {"Skipping unsupported key 'LogLevel' in config file."}})),
    [](const ::testing::TestParamInfo<std::tuple<Format, EntryCase>>& info) {
      // The prefix keeps names unique, as in XmlIntegerOneAccepted and BinaryIntegerOneAccepted;
      // GoogleTest refuses duplicate names within a suite.
      return std::string(std::get<0>(info.param) == Format::xml ? "Xml" : "Binary") +
             std::get<1>(info.param).name;
    });

// All these inputs give no value rather than an empty map, so a caller can tell an unusable file
// from a list without valid entries.
TEST(PlistFileTest, FilesThatHoldNoDictionaryCountAsMissing) {
  test::TemporaryFolder folder;
  const auto path = folder.path() / "list.plist";
  // write puts the case's content at the shared path, or leaves the path empty for the missing
  // file.
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"missing",
       [] {
       }},
      {"empty",
       [&] {
         writeBytes(path, "");
       }},
      {"top-level array",
       [&] {
         writePlist(path, plist_new_array(), Format::xml);
       }},
      {"binary top-level string",
       [&] {
         writePlist(path, plist_new_string("x"), Format::binary);
       }},
      {"OpenStep top-level array",
       [&] {
         // Well-formed OpenStep text, refused only because its top level is an array.
         writeBytes(path, "(loglevel, debug)\n");
       }},
      {"OpenStep without its closing brace",
       [&] {
         writeBytes(path, "{\n  loglevel = debug;\n");
       }},
      {"OpenStep entry without its semicolon",
       [&] {
         writeBytes(path, "{ loglevel = debug }");
       }},
      {"OpenStep unterminated quote",
       [&] {
         writeBytes(path, "{ loglevel = \"debug; }");
       }},
      {"OpenStep text with a NUL character",
       [&] {
         // The doubled backslash puts the octal escape \000 into the file as four characters; the
         // NUL arises only when the parser decodes it.
         writeBytes(path, "{ loglevel = \"debug\\000x\"; }");
       }},
      {"OpenStep junk after the list",
       [&] {
         writeBytes(path, "{ loglevel = debug; } x");
       }},
      {"blanks only",
       [&] {
         // Differs from "{}", which OpenStepListTest expects to be read as an empty dictionary.
         writeBytes(path, " \n\t");
       }},
      {"OpenStep nested far deeper than any configuration",
       [&] {
         // A million open brackets: a parser that recursed once per level without a limit would
         // exhaust the stack and end the whole test process instead of returning.
         writeBytes(path, "{ language = " + std::string(1'000'000, '(') + "; }");
       }},
      {"not a property list",
       [&] {
         writeBytes(path, "<html><body>no</body></html>");
       }},
      {"truncated binary",
       [&] {
         // Eleven bytes, the eight of the header and three more, so the 32-byte trailer that ends
         // every binary list cannot be there.
         writeBytes(path, std::string("bplist00\xd1\x01\x02", 11));
       }},
      {"a folder",
       [&] {
         std::filesystem::create_directory(path);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Clears what the previous case left, so that "missing" really finds nothing and the folder
    // can be created. The error_code overload reports a failure without throwing.
    std::filesystem::remove_all(path, ignored);
    c.write();
    EXPECT_FALSE(readMassDeploymentConfigPlistFile(path).has_value());
  }
}

// text is a C string and ends at its first NUL, so a row cannot contain a raw NUL byte.
struct OpenStepCase {
  const char* name;
  const char* text;
  Lines entries;
  Lines log;
};

class OpenStepListTest : public ::testing::TestWithParam<OpenStepCase> {};

// The old-style text format is a property list as well; its scalars are all
// texts, so only the text keys can be given in it.
TEST_P(OpenStepListTest, IsReadLikeTheOtherFormats) {
  test::TemporaryFolder folder;
  const auto file = folder.path() / "list.plist";
  // Written as raw bytes, because writePlist produces only XML and binary.
  writeBytes(file, GetParam().text);
  testing::LogLinesCapture log;
  const auto entries = readMassDeploymentConfigPlistFile(file);
  // Holds for "{}" too: an empty dictionary gives an empty map, not a missing value.
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(describe(*entries), GetParam().entries);
  EXPECT_EQ(log.lines(), GetParam().log);
}

// In the Escapes row \U00dc gives a capital U with umlaut and the octal \101 gives A; both are
// then lower-cased, so the name ends in "j\xC3\xBCrgena". The unquoted 1 is a text, so lockonopen
// refuses it just as it refuses the text "1" in the other formats. The trailing comma in (en, de,)
// adds no element, and the two data bytes are logged with their length.
INSTANTIATE_TEST_SUITE_P(
    Texts, OpenStepListTest,
    ::testing::Values(
        OpenStepCase{
            "QuotedUnquotedAndComments",
            "// managed\n{\n  serverurl = \"https://VX.Example.com/Path\";\n"
            "  /* level */ loglevel = Debug;\n  language = 'De';\n}\n",
            {"language='de'", "loglevel='debug'", "serverurl='https://vx.example.com/path'"},
            {}},
        OpenStepCase{"NumbersAreTexts",
                     "{ lockonopen = 1; loglevel = trace; }",
                     {"loglevel='trace'"},
                     {invalid("1", "lockonopen")}},
        OpenStepCase{"StringsFileWithoutBraces",
                     "loglevel = debug;\nlanguage = nl;\n",
                     {"language='nl'", "loglevel='debug'"},
                     {}},
        OpenStepCase{"Escapes",
                     R"({ profilename = "Team \"A\"\tJ\U00dcrgen\101"; })",
                     {"profilename='team \"a\"\tj\xC3\xBCrgena'"},
                     {}},
        OpenStepCase{
            "OtherValuesRejectedWithTheirDescription",
            "{ language = (en, de,); loglevel = <0fa1>; profilename = p; }",
            {"profilename='p'"},
            {invalid("(en, de)", "language"), invalid("{length = 2, bytes = 0x0fa1}", "loglevel")}},
        OpenStepCase{
            "AfterAByteOrderMark", "\xEF\xBB\xBF{ language = en; }", {"language='en'"}, {}},
        OpenStepCase{"EmptyDictionary", "{}", {}, {}}),
    [](const ::testing::TestParamInfo<OpenStepCase>& info) {
      return std::string(info.param.name);
    });

// Mixes two usable entries with an integer outside 0 and 1 and an unknown key. The result comes in
// key order, so language precedes loglevel although it was written after it.
TEST(PlistFileTest, BadEntriesDoNotSpoilTheGoodOnes) {
  test::TemporaryFolder folder;
  const auto path = folder.path() / "list.plist";
  writePlist(path,
             dictionary({{"loglevel", text("TRACE")},
                         {"lockonopen", integer(7)},
                         {"language", text("De")},
                         {"unknown", text("x")}}),
             Format::binary);
  const auto entries = readMassDeploymentConfigPlistFile(path);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(describe(*entries), (Lines{"language='de'", "loglevel='trace'"}));
}

// Both formats can carry a text that is no UTF-8 (a binary list in a string of
// single bytes, an XML list in its raw bytes): such a profile name is skipped
// as invalid instead of reaching the settings, where every settings reply of
// the domain would become unreadable to its clients.
TEST(PlistFileTest, TextsThatAreNoUtf8AreSkipped) {
  // The binary list below is laid out by hand, and its positions depend on the text lengths. Eight
  // header bytes, three for the dictionary, twelve for the key and six for the value put the
  // offset table at 29, the final 0x1d; its entries 0x08, 0x0b and 0x17 are where the three
  // objects start. The literal is split before "caf" because c, a and f are hex digits and would
  // otherwise extend the \x55 escape.
  test::TemporaryFolder folder;
  const auto path = folder.path() / "list.plist";
  // A dictionary of one entry: profilename, then the single-byte string caf\xe9X.
  const std::string binary = std::string(
                                 "bplist00\xd1\x01\x02\x5bprofilename\x55"
                                 "caf\xe9X\x08\x0b\x17",
                                 32) +
                             std::string(6, '\0') + std::string("\x01\x01", 2) +
                             std::string(7, '\0') + "\x03" + std::string(15, '\0') + "\x1d";
  // 0xE9 opens a three-byte sequence in UTF-8, and the X after it is no continuation byte, so the
  // text breaks the encoding that the header declares.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
      "<key>language</key><string>de</string>"
      "<key>profilename</key><string>caf\xe9X</string></dict></plist>";
  // The binary list has only the bad entry, so nothing is kept. The XML list also has a language,
  // which shows that one bad text does not discard the rest.
  for (const auto& [name, bytes, kept] :
       {std::tuple{"binary", binary, Lines{}}, std::tuple{"xml", xml, Lines{"language='de'"}}}) {
    SCOPED_TRACE(name);
    writeBytes(path, bytes);
    // One capture per round keeps the lines of the two formats apart.
    testing::LogLinesCapture log;
    const auto entries = readMassDeploymentConfigPlistFile(path);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(describe(*entries), kept);
    EXPECT_EQ(log.lines(), (Lines{invalid("caf\xe9X", "profilename")}));
  }
}

// A binary list can hold a UTF-16 key with a NUL character, which the
// property-list library refuses to hand out (it stops the process); such a
// key, at the top or inside a value, is skipped and the rest is read.
TEST(PlistFileTest, KeysWithANulCharacterAreSkipped) {
  test::TemporaryFolder folder;
  const auto path = folder.path() / "list.plist";
  // The "\u00e9" makes the writer store the keys as UTF-16; the \x01 between
  // two letters becomes the NUL below.
  plist_t nested = dictionary({{"in\x01ner\u00e9", text("x")}});
  plist_t root = dictionary({{"language", text("De")}, {"lock\x01open\u00e9", integer(1)}});
  // The root takes over nested, so writePlist frees both.
  plist_dict_set_item(root, "mutenotifications", nested);
  writePlist(path, root, Format::binary);
  std::string bytes;
  {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Big-endian UTF-16, two bytes per character: k, U+0001, o from the top-level key and n, U+0001,
  // n from the nested one. The explicit length 6 is needed because the patterns begin with a NUL.
  for (const std::string& unit : {std::string("\0k\0\x01\0o", 6), std::string("\0n\0\x01\0n", 6)}) {
    const auto at = bytes.find(unit);
    ASSERT_NE(at, std::string::npos);
    // Offset 3 is the low byte of U+0001, so the character becomes U+0000. Replacing a byte in
    // place leaves every offset in the file valid.
    bytes[at + 3] = '\0';
  }
  writeBytes(path, bytes);

  testing::LogLinesCapture log;
  const auto entries = readMassDeploymentConfigPlistFile(path);
  ASSERT_TRUE(entries.has_value());
  // Only language is left: the lock key is dropped for its NUL, and mutenotifications because a
  // dictionary is no valid value for it. The inner key appears as empty in the logged description.
  EXPECT_EQ(describe(*entries), (Lines{"language='de'"}));
  EXPECT_EQ(
      log.lines(),
      (Lines{"Skipping unsupported key with a NUL character in config file.",
             "Skipping invalid value '{ = x; }' for key 'mutenotifications' in config file."}));
}

// The two lists in a preferences folder of their own.
class MassDeploymentConfigsTest : public ::testing::Test {
 protected:
  // The formats differ by default, so a merge test reads one XML and one binary list unless it
  // asks otherwise.
  void writeDefault(plist_t root, Format format = Format::xml) {
    writePlist(*Constants::defaultConfigPlistURL(), root, format);
  }
  void writeOverride(plist_t root, Format format = Format::binary) {
    writePlist(*Constants::overrideConfigPlistURL(), root, format);
  }

  // The order of these members matters: preferences_ needs the folder's path when it is built, and
  // on destruction the variable is restored before the folder is removed.
  test::TemporaryFolder folder_;
  test::ScopedEnvironment preferences_{"CORVEXA_PREFERENCES_DIR", folder_.path().string()};
  testing::LogLinesCapture log_;
};

// Logged when a list is missing or unusable, the default list's line before the override's.
const std::string kNoDefault = "Default config file not found or error reading it.";
const std::string kNoOverride = "Override config file not found or error reading it.";

TEST_F(MassDeploymentConfigsTest, NoFilesGiveNothingAndTwoInfoLines) {
  EXPECT_FALSE(readMassDeploymentConfigs().has_value());
  EXPECT_EQ(log_.lines(), (Lines{kNoDefault, kNoOverride}));
}

TEST_F(MassDeploymentConfigsTest, OverrideEntriesReplaceDefaultsOfTheSameKey) {
  writeDefault(dictionary({{"loglevel", text("debug")}, {"lockonopen", integer(1)}}));
  writeOverride(dictionary({{"loglevel", text("Trace")}}));
  const auto merged = readMassDeploymentConfigs();
  ASSERT_TRUE(merged.has_value());
  // The flag is true for an entry from the override list and false for one from the default list.
  // loglevel takes both value and flag from the override, while lockonopen, given only in the
  // default, stays.
  const std::map<std::string, MassDeploymentConfigEntry> expected = {
      {"lockonopen", {std::int64_t{1}, false}},
      {"loglevel", {std::string("trace"), true}},
  };
  EXPECT_EQ(*merged, expected);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(MassDeploymentConfigsTest, AnUnreadableListCountsAsMissing) {
  writeDefault(plist_new_array());
  writeOverride(dictionary({{"mutenotifications", integer(0)}}));
  const auto merged = readMassDeploymentConfigs();
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->size(), 1u);
  // Zero is a real setting and must not be treated as absent.
  EXPECT_EQ(merged->at("mutenotifications"), (MassDeploymentConfigEntry{std::int64_t{0}, true}));
  EXPECT_EQ(log_.lines(), (Lines{kNoDefault}));
}

// A named pipe that nobody writes, in the default list's place, counts as a
// missing list at once instead of the reading waiting for a writer; the
// override list still counts.
TEST_F(MassDeploymentConfigsTest, ANamedPipeAsListCountsAsMissingWithoutWaiting) {
  const auto pipe = *Constants::defaultConfigPlistURL();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  writeOverride(dictionary({{"loglevel", text("debug")}}));
  // Runs in a second thread so that the test can limit its wait to five seconds.
  auto reading = std::async(std::launch::async, [] { return readMassDeploymentConfigs(); });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Lets the waiting open go on, so that the test can end.
    ::close(::open(pipe.c_str(), O_WRONLY));
    // FAIL leaves the function, and the destructor of a future from std::async waits for its
    // thread; without the writer opened above, the test would hang here.
    FAIL() << "reading the default list waits for a writer";
  }
  const auto merged = reading.get();
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(*merged, (std::map<std::string, MassDeploymentConfigEntry>{
                         {"loglevel", {std::string("debug"), true}}}));
  EXPECT_EQ(log_.lines(), (Lines{kNoDefault}));
}

TEST_F(MassDeploymentConfigsTest, ListsWithoutValidEntriesGiveNothing) {
  writeDefault(dictionary({{"profilename", text("")}}));
  writeOverride(dictionary({}));
  // Both lists were read, so neither "not found" line appears. Still the merged result is no
  // value, unlike the empty map that a single such file gives.
  EXPECT_FALSE(readMassDeploymentConfigs().has_value());
  EXPECT_EQ(log_.lines(), (Lines{"Skipping key 'profilename' with empty value in config file."}));
}

}  // namespace
}  // namespace vx
