/*
 * Feeds small XML replies to the static readers of VaultrixREST and compares what comes back with
 * literals. Most tests go through outcomeOf, which parses the text, runs one reader and flattens
 * either the record or the thrown error into a string, so good and bad replies can share one
 * table. The customization reader takes an element instead of the document and is compared field
 * by field or as a whole record. The last test leaves XML aside and checks how
 * SetAllowPublicAccess encodes and describes itself. No server takes part.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/VaultrixREST.h"

namespace vx {
namespace {

// The reader's result through `show`, or the text of what it threw.
template <class Read, class Show>
std::string outcomeOf(const std::string& xml, Read read, Show show) {
  // Parsing stays outside the try block: an exception from parseBody would escape and fail the
  // test. The "not xml" case below therefore shows that such text gets through parsing and is
  // refused by the reader.
  const auto document = replytext::parseBody(xml);
  try {
    // The reader gets a pugi node, which is only a handle into the document, so the document has
    // to stay alive during this call.
    return show(read(document));
  } catch (const XmlReadError& e) {
    return std::string("XmlReadError: ") + e.what();
  } catch (const ServerError& e) {
    return "ServerError " + ServerError::caseName(e.errorCase()) + ": " + e.errorDescription();
  }
}

std::string commandOutcome(const std::string& command) {
  return outcomeOf(
      "<commands><command>" + command + "</command></commands>",
      [](const pugi::xml_node& d) { return VaultrixREST::parseCommandResult(d); },
      [](const CommandResult& r) {
        return r.type + "|" + std::to_string(r.result) + "|" + r.message;
      });
}

TEST(VaultrixRESTSharingReadersTest, CommandResultReadsTypeResultAndMessage) {
  struct Case {
    std::string command;
    std::string outcome;
  };
  // A missing result is a ServerError, while a missing type or message is an XmlReadError. An
  // empty message element counts as present and reads as "". The result has to be a whole number
  // that fits Int64: "+1" gives 1, "1.0" is refused, and 9223372036854775808 is one more than the
  // largest value.
  const Case cases[] = {
      {"<type>t</type><result>1</result><message>m</message>", "t|1|m"},
      {"<type>t</type><result>+1</result><message/>", "t|1|"},
      {"<type>t</type><result>-3</result><message>m</message>", "t|-3|m"},
      {"<type>t</type><message>m</message>",
       "ServerError NonRetryableError: Result element not found"},
      {"<type>t</type><result></result><message/>",
       "XmlReadError: XML element commands/command/result cannot be converted to Int64"},
      {"<type>t</type><result>1.0</result><message/>",
       "XmlReadError: XML element commands/command/result cannot be converted to Int64"},
      {"<type>t</type><result>abc</result><message/>",
       "XmlReadError: XML element commands/command/result cannot be converted to Int64"},
      {"<type>t</type><result>9223372036854775808</result><message/>",
       "XmlReadError: XML element commands/command/result cannot be converted to Int64"},
      {"<result>1</result><message/>",
       "XmlReadError: XML element commands/command/type is missing"},
      {"<type>t</type><result>1</result>",
       "XmlReadError: XML element commands/command/message is missing"},
      {"<type>t</type><result>1</result><result>1</result><message/>",
       "XmlReadError: XML element commands/command/result is repeated"},
  };
  for (const Case& c : cases) EXPECT_EQ(commandOutcome(c.command), c.outcome) << c.command;
  // Text without any element fails at the outermost step of the path, so the error names commands
  // and not commands/command.
  EXPECT_EQ(
      outcomeOf(
          "not xml", [](const pugi::xml_node& d) { return VaultrixREST::parseCommandResult(d); },
          [](const CommandResult&) { return std::string("read"); }),
      "XmlReadError: XML element commands is missing");
}

TEST(VaultrixRESTSharingReadersTest, ProfileSettingsNeedAllSixAndRemoteOnlyForOne) {
  // Passing "" for tag drops the emailverifytag element altogether. The nickname is empty in each
  // row, which shows that an empty element is accepted where an absent one is not.
  auto profile = [](const std::string& isremote,
                    const std::string& tag = "<emailverifytag>v</emailverifytag>") {
    return outcomeOf(
        "<settings><profilesettings><nickname></nickname><peerid>p</peerid>"
        "<displayname>Ann</displayname><email>a@x</email>" +
            isremote + tag + "</profilesettings></settings>",
        [](const pugi::xml_node& d) { return VaultrixREST::parseProfileSettings(d); },
        [](const ProfileSettings& s) {
          return s.nickname + "|" + s.peerid + "|" + s.displayname + "|" + s.email + "|" +
                 (s.isremote ? "remote" : "local") + "|" + s.emailverifytag;
        });
  };
  EXPECT_EQ(profile("<isremote>1</isremote>"), "|p|Ann|a@x|remote|v");
  // Only the exact text "1" means remote. " 1" and "01" would equal one if they were read as
  // numbers, so they show that the text itself is compared and that other text means local without
  // an error.
  for (const char* text : {"0", "true", " 1", "01", ""}) {
    EXPECT_EQ(profile("<isremote>" + std::string(text) + "</isremote>"), "|p|Ann|a@x|local|v")
        << text;
  }
  EXPECT_EQ(profile("<isremote>1</isremote>", ""),
            "XmlReadError: XML element settings/profilesettings/emailverifytag is missing");
}

TEST(VaultrixRESTSharingReadersTest, EmailStatusAndSubjectSetting) {
  auto status = [](const std::string& children) {
    return outcomeOf(
        "<sendsharetoemail><emailstatus>" + children + "</emailstatus></sendsharetoemail>",
        [](const pugi::xml_node& d) { return VaultrixREST::parseEmailStatus(d); },
        [](const EmailStatus& s) {
          return std::string(s.status ? "sent" : "not sent") + "|" + s.reason;
        });
  };
  EXPECT_EQ(status("<status>1</status><reason>ok</reason>"), "sent|ok");
  // The reason may be absent and then reads as "", but a missing status is an error, as the last
  // status row shows.
  EXPECT_EQ(status("<status>0</status>"), "not sent|");
  // A status other than 1 means not sent, even when it is not 0, and the reason is still passed
  // on.
  EXPECT_EQ(status("<status>2</status><reason>later</reason>"), "not sent|later");
  EXPECT_EQ(status("<status/>"), "not sent|");
  EXPECT_EQ(status("<reason>r</reason>"),
            "XmlReadError: XML element sendsharetoemail/emailstatus/status is missing");

  auto subject = [](const std::string& children) {
    return outcomeOf(
        "<config><setting>" + children + "</setting></config>",
        [](const pugi::xml_node& d) { return VaultrixREST::parseConfigSetting(d); },
        [](const ConfigSetting& s) { return s.param + "=" + s.value; });
  };
  EXPECT_EQ(subject("<param>subject</param><value>Hello</value>"), "subject=Hello");
  // An empty value is a legal setting; only an absent value element fails.
  EXPECT_EQ(subject("<param>subject</param><value/>"), "subject=");
  EXPECT_EQ(subject("<param>subject</param>"),
            "XmlReadError: XML element config/setting/value is missing");
}

TEST(VaultrixRESTSharingReadersTest, CustomizationFieldsComeFromTheirElements) {
  auto read = [](const std::string& children) {
    const auto document = replytext::parseBody("<customdata>" + children + "</customdata>");
    return VaultrixREST::parseCustomizationData(XmlLookup(document)["customdata"]);
  };
  // Each element gets its own name as part of its text, so product_blog_url holds
  // "product_blog_url value" and a value that lands in another field is noticed.
  std::string all;
  for (const auto& [element, field] : CustomizationRecord::textFields) {
    all += "<" + std::string(element) + ">" + element + " value</" + element + ">";
  }
  const CustomizationRecord full = read(all + "<communityedition>1</communityedition>");
  for (const auto& [element, field] : CustomizationRecord::textFields) {
    EXPECT_EQ(full.*field, std::string(element) + " value") << element;
  }
  EXPECT_EQ(full.communityedition, 1);
  // The loop above takes both the element name and the member from textFields, so it cannot tell
  // whether a row pairs the right two. These lines name the member directly.
  EXPECT_EQ(full.product_blog_url, "product_blog_url value");
  EXPECT_EQ(full.mobilesmartbannerdisabled, "mobilesmartbannerdisabled value");

  // Text fields without an element keep their default, while an absent communityedition reads as
  // 0. The whole record is compared, so a field that is filled by mistake fails here too.
  const CustomizationRecord onlyEnabled = read("<enabled>1</enabled>");
  CustomizationRecord expected;
  expected.enabled = "1";
  expected.communityedition = 0;
  EXPECT_EQ(onlyEnabled, expected);

  // An element that is there but cannot be read gives nullopt, unlike an absent one, which gives
  // 0. This covers text, an empty element, a number beyond Int64 and a repeated element, even if
  // both copies say 1.
  const std::pair<const char*, std::optional<std::int64_t>> editions[] = {
      {"<communityedition>-3</communityedition>", -3},
      {"<communityedition>abc</communityedition>", std::nullopt},
      {"<communityedition></communityedition>", std::nullopt},
      {"<communityedition>99999999999999999999</communityedition>", std::nullopt},
      {"<communityedition>1</communityedition><communityedition>1</communityedition>",
       std::nullopt},
  };
  for (const auto& [children, edition] : editions) {
    EXPECT_EQ(read(children).communityedition, edition) << children;
  }
  // A repeated text element also gives nullopt instead of the first or last value, and no error is
  // thrown. An empty one is kept as "", which differs from absent.
  EXPECT_EQ(read("<enabled>1</enabled><enabled>0</enabled><theme_mode/>").enabled, std::nullopt);
  EXPECT_EQ(read("<theme_mode/>").theme_mode, "");
}

TEST(VaultrixRESTSharingReadersTest, PublicAccessParametersAndTheirDescriptionWithoutPassword) {
  SetAllowPublicAccess minimal{"s1", false};
  // Optional fields that were not set are left out, so two entries are sent and not six. The
  // comparison is between vectors, so the order of the entries counts as well.
  EXPECT_EQ(minimal.encodeParameters().entries(),
            (std::vector<RequestParameters::Entry>{{"shareid", "s1"}, {"allowpublicaccess", "0"}}));
  // Set is not the same as true or non-empty: a flag set to false is sent as "0" and an empty
  // password is sent as an empty field.
  SetAllowPublicAccess full{"s1", true, true, false, true, ""};
  EXPECT_EQ(full.encodeParameters().entries(),
            (std::vector<RequestParameters::Entry>{{"shareid", "s1"},
                                                   {"allowpublicaccess", "1"},
                                                   {"allowpublicupload", "1"},
                                                   {"allowpublicviewonly", "0"},
                                                   {"allowpublicuploadonly", "1"},
                                                   {"sharepassword", ""}}));
  // The description shows unset flags as none and has no password entry at all, not even a masked
  // one. Code that adds a field to it has to keep the password out.
  SetAllowPublicAccess secret{"s1", true, std::nullopt, false, std::nullopt, "hunter2"};
  EXPECT_EQ(secret.description(),
            "SetAllowPublicAccess(shareId: \"s1\", allowPublicAccess: true, allowPublicUpload: "
            "none, allowPublicViewOnly: false, allowPublicUploadOnly: none)");
}

}  // namespace
}  // namespace vx
