/*
 * Feeds XML documents to RMCConfig::parseSettingsFromXml and compares the settings it returns and
 * the lines it logs, both in document order. The helpers document and setting assemble well-formed
 * input, while damaged documents are written out by hand or cut short. describe reduces each
 * setting to its key name, value and whether it is enforced, and the remaining flags are checked
 * separately because they are the same for every result. A bad entry costs only itself, but a bad
 * document yields no settings at all.
 */
#include <gtest/gtest.h>

#include "Common/Utilities/RMCConfig.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;

// "KEY=value default" or "KEY=value enforced", in result order.
Lines describe(const std::vector<Setting>& settings) {
  Lines lines;
  for (const auto& setting : settings) {
    // overridden() is what separates an enforced value from a default that the user may change.
    lines.push_back(Setting::SettingKey_Name(setting.key()) + "=" + setting.value() +
                    (setting.overridden() ? " enforced" : " default"));
  }
  return lines;
}

std::string document(const std::string& settings) {
  return "<?xml version=\"1.0\"?><xml><vaultrixdesktopmac>" + settings +
         "</vaultrixdesktopmac></xml>";
}

// A null defaultText leaves the <default> element out, whereas "" writes an empty one. Texts are
// inserted without escaping, so markup characters in them would become part of the XML.
std::string setting(const std::string& key, const std::string& value,
                    const char* defaultText = nullptr) {
  std::string element = "<setting><key>" + key + "</key><value>" + value + "</value>";
  if (defaultText) element += std::string("<default>") + defaultText + "</default>";
  return element + "</setting>";
}

// This line ends without a full stop and the next helper's ends with one; both have to match the
// log exactly.
std::string invalidEntry(const std::string& key, const std::string& value) {
  return "Setting " + key + " has invalid value '" + value + "'. Ignoring";
}

std::string notConfigurable(const std::string& key) {
  return "Setting " + key + " is not configurable via RMC. Ignoring.";
}

// The single line expected for every document refused as a whole, whether its root is wrong, it is
// cut off or it is no XML.
const std::string kMissingRoot =
    "Invalid XML document: Could not find the expected \"vaultrixdesktopmac\" root XML element "
    "when parsing RMC XML.";
// Logged once per incomplete <setting>, so three such elements give three equal lines.
const std::string kMissingElement =
    "key or value element missing for setting when parsing RMC XML. Setting ignored.";

// settings and log are complete expectations in order; an unexpected extra line fails the case
// too.
struct XmlCase {
  const char* name;
  std::string xml;
  Lines settings;
  Lines log;
};

class RMCConfigTest : public ::testing::TestWithParam<XmlCase> {};

TEST_P(RMCConfigTest, ReadsUsableSettingsAndLogsTheRest) {
  testing::LogLinesCapture log;
  const auto settings = RMCConfig::parseSettingsFromXml(GetParam().xml);
  EXPECT_EQ(describe(settings), GetParam().settings);
  EXPECT_EQ(log.lines(), GetParam().log);
  // Holds for enforced and default settings alike, so "enforced" shows only in overridden().
  for (const auto& parsed : settings) {
    EXPECT_TRUE(parsed.fromdefault());
    EXPECT_TRUE(parsed.fromrmc());
    EXPECT_FALSE(parsed.del());
    EXPECT_FALSE(parsed.encrypted());
  }
}

// Only the exact default text "1" leaves a setting changeable; "true", " 1" and an empty default
// all enforce it. Text values are checked without regard to case but returned as written, so Debug
// stays Debug. Integers are returned in plain form, "+1" as 1 and "00" as 0, while a leading
// blank, a double sign or a number too large for 64 bits is invalid. A repeated key is not merged:
// both settings come back in order.
INSTANTIATE_TEST_SUITE_P(
    Documents, RMCConfigTest,
    ::testing::Values(
        XmlCase{"DefaultOneMayBeChangedByTheUser",
                document(setting("lockonopen", "1", "1")),
                {"LOCK_ON_OPEN=1 default"},
                {}},
        XmlCase{"NoDefaultIsEnforced",
                document(setting("lockonopen", "1")),
                {"LOCK_ON_OPEN=1 enforced"},
                {}},
        XmlCase{"AnyOtherDefaultTextIsEnforced",
                document(setting("runatstartup", "0", "true") + setting("runatstartup", "1", " 1") +
                         setting("mutenotifications", "1", "")),
                {"RUN_AT_STARTUP=0 enforced", "RUN_AT_STARTUP=1 enforced",
                 "MUTE_NOTIFICATIONS=1 enforced"},
                {}},
        XmlCase{"TextsKeptAsWrittenAndComparedLowerCased",
                document(setting("loglevel", "Debug") + setting("language", "EN", "1") +
                         setting("loglevel", "verbose") + setting("language", "xx")),
                {"LOG_LEVEL=Debug enforced", "UI_LANGUAGE=EN default"},
                {invalidEntry("loglevel", "verbose"), invalidEntry("language", "xx")}},
        XmlCase{"IntegersAreSignedDecimalsZeroOrOne",
                document(setting("lockonopen", " 1") + setting("lockonopen", "true") +
                         setting("lockonopen", "2") + setting("lockonopen", "-1") +
                         setting("lockonopen", "") + setting("lockonopen", "+-1") +
                         setting("lockonopen", "99999999999999999999") +
                         setting("lockonopen", "+1") + setting("mutenotifications", "00")),
                {"LOCK_ON_OPEN=1 enforced", "MUTE_NOTIFICATIONS=0 enforced"},
                {invalidEntry("lockonopen", " 1"), invalidEntry("lockonopen", "true"),
                 invalidEntry("lockonopen", "2"), invalidEntry("lockonopen", "-1"),
                 invalidEntry("lockonopen", ""), invalidEntry("lockonopen", "+-1"),
                 invalidEntry("lockonopen", "99999999999999999999")}},
        XmlCase{"ServerProfileAndLoginTypeAreNotForTheXml",
                document(setting("serverurl", "https://x.example") + setting("logintype", "1") +
                         setting("profilename", "p")),
                {},
                {notConfigurable("serverurl"), notConfigurable("logintype"),
                 notConfigurable("profilename")}},
        XmlCase{"KeysAreCaseSensitive",
                document(setting("LockOnOpen", "1")),
                {},
                {notConfigurable("LockOnOpen")}},
        XmlCase{"KeyOrValueMissing",
                document("<setting><value>1</value><default>1</default></setting>"
                         "<setting><key>lockonopen</key></setting>"
                         "<setting><default>1</default></setting>"),
                {},
                {kMissingElement, kMissingElement, kMissingElement}},
        XmlCase{"UnknownChildrenAreSkipped",
                document("<other/>" + setting("lockonopen", "0") + "<!-- note --><Setting/>"),
                {"LOCK_ON_OPEN=0 enforced"},
                {"Unknown child element name other when parsing RMC XML",
                 "Unknown child element name Setting when parsing RMC XML"}},
        XmlCase{"SameKeyTwiceGivesBothInOrder",
                document(setting("lockonopen", "1") + setting("lockonopen", "0", "1")),
                {"LOCK_ON_OPEN=1 enforced", "LOCK_ON_OPEN=0 default"},
                {}},
        XmlCase{"EscapedAndCDataTexts",
                document("<setting><key>lockonopen</key><value>&#49;</value></setting>"
                         "<setting><key>loglevel</key><value><![CDATA[trace]]></value></setting>"),
                {"LOCK_ON_OPEN=1 enforced", "LOG_LEVEL=trace enforced"},
                {}},
        XmlCase{"TopElementIsNotXml",
                "<config><vaultrixdesktopmac>" + setting("lockonopen", "1") +
                    "</vaultrixdesktopmac></config>",
                {},
                {kMissingRoot}},
        XmlCase{"XmlWithoutTheDesktopList", "<xml><vaultrixdesktop/></xml>", {}, {kMissingRoot}},
        XmlCase{"NotXmlAtAll", "lockonopen=1", {}, {kMissingRoot}},
        // A document read only in part yields nothing, not the settings before the cut.
        XmlCase{"TruncatedAfterAValue",
                "<xml><vaultrixdesktopmac>" + setting("lockonopen", "1", "1") +
                    "<setting><key>mutenotifications</key><value>1</value>",
                {},
                {kMissingRoot}},
        XmlCase{"TruncatedInsideTheDefault",
                "<xml><vaultrixdesktopmac>" + setting("lockonopen", "1") +
                    "<setting><key>mutenotifications</key><value>1</value><default>1",
                {},
                {kMissingRoot}},
        XmlCase{"TruncatedInTheDefaultTag",
                "<xml><vaultrixdesktopmac><setting><key>lockonopen</key><value>0</value><defa",
                {},
                {kMissingRoot}},
        XmlCase{"JunkAfterTheDocument",
                document(setting("lockonopen", "1", "1")) + "<junk",
                {},
                {kMissingRoot}},
        XmlCase{"EmptyListGivesNothing", document(""), {}, {}}),
    [](const ::testing::TestParamInfo<XmlCase>& info) { return std::string(info.param.name); });

// The entity points at a local file whose account lines commonly start with "root:", so that text
// would show up if the parser expanded it. Whether the entry itself is kept or dropped is left
// open.
TEST(RMCConfigTest, ExternalEntitiesAreNeverRead) {
  const std::string xml =
      "<?xml version=\"1.0\"?><!DOCTYPE xml [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
      "<xml><vaultrixdesktopmac><setting><key>loglevel</key><value>&secret;</value></setting>"
      "</vaultrixdesktopmac></xml>";
  testing::LogLinesCapture log;
  const auto settings = RMCConfig::parseSettingsFromXml(xml);
  // The log is searched as well, because a rejected value is quoted in its log line and file
  // content could surface there.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("root:"), std::string::npos) << line;
  for (const auto& parsed : settings) EXPECT_EQ(parsed.value().find("root:"), std::string::npos);
}

}  // namespace
}  // namespace vx
