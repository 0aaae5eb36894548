#include <gtest/gtest.h>

#include <functional>

#include "Common/Server/ReplyText.h"
#include "Common/Server/XmlLookup.h"

namespace vx {
namespace {

// The description of the read error `read` throws, or "no error: <value>".
template <class F>
std::string readOutcome(F&& read) {
  try {
    return "no error: " + ::testing::PrintToString(read());
  } catch (const XmlReadError& e) {
    return e.what();
  }
}

TEST(XmlLookupTest, TextJoinsTheElementsOwnTextAndCdataWithoutItsChildren) {
  const auto document = replytext::parseBody(
      "<r>\n <a>one<b>inner</b>two<![CDATA[<three>]]></a><e></e><amp>x &amp; y</amp>"
      "<w>  </w>\n</r>");
  const XmlLookup root(document);
  EXPECT_EQ(root["r"].text(), "") << "the white space between elements is no text";
  EXPECT_EQ(root["r"]["w"].text(), "  ");
  EXPECT_EQ(root["r"]["a"].text(), "onetwo<three>");
  EXPECT_EQ(root["r"]["a"]["b"].text(), "inner");
  EXPECT_EQ(root["r"]["e"].text(), "");
  EXPECT_EQ(root["r"]["amp"].text(), "x & y");
}

TEST(XmlLookupTest, AStepNeedsExactlyOneElementAndTheErrorNamesTheStep) {
  const auto document = replytext::parseBody("<r><twice>1</twice><twice>2</twice><one>1</one></r>");
  const XmlLookup root(document);
  struct Case {
    const char* label;
    XmlLookup lookup;
    std::string outcome;
  };
  const Case cases[] = {
      {"found", root["r"]["one"], "no error: \"1\""},
      {"missing", root["r"]["none"], "XML element r/none is missing"},
      {"missing parent keeps the failed step", root["x"]["y"]["z"], "XML element x is missing"},
      {"repeated", root["r"]["twice"], "XML element r/twice is repeated"},
      {"below a repeated one", root["r"]["twice"]["z"], "XML element r/twice is repeated"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readOutcome([&] { return c.lookup.text(); }), c.outcome) << c.label;
  }
  EXPECT_EQ(readOutcome([&] { return root["r"]["twice"].optionalText(); }),
            "XML element r/twice is repeated");
  EXPECT_EQ(root["r"]["none"].optionalText(), std::nullopt);
  EXPECT_EQ(root["r"]["twice"].textIfSingle(), std::nullopt);
  EXPECT_EQ(root["r"]["one"].textIfSingle(), "1");
  const auto entries = root["r"].all("twice");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].text(), "2");
  EXPECT_EQ(entries[1].path(), "r/twice[1]");
  EXPECT_TRUE(root["x"].all("y").empty());
}

TEST(XmlLookupTest, IntegersAreStrictSixtyFourBitDecimals) {
  struct Case {
    const char* text;
    std::string outcome;
  };
  const Case cases[] = {
      {"1", "no error: 1"},
      {"+1", "no error: 1"},
      {"-3", "no error: -3"},
      {"007", "no error: 7"},
      {"9223372036854775807", "no error: 9223372036854775807"},
      {"-9223372036854775808", "no error: -9223372036854775808"},
      {"9223372036854775808", "XML element n cannot be converted to Int64"},
      {"", "XML element n cannot be converted to Int64"},
      {" 1", "XML element n cannot be converted to Int64"},
      {"1 ", "XML element n cannot be converted to Int64"},
      {"1.0", "XML element n cannot be converted to Int64"},
      {"abc", "XML element n cannot be converted to Int64"},
      {"+", "XML element n cannot be converted to Int64"},
      {"0x10", "XML element n cannot be converted to Int64"},
  };
  for (const Case& c : cases) {
    const auto document = replytext::parseBody(std::string("<n>") + c.text + "</n>");
    EXPECT_EQ(readOutcome([&] { return XmlLookup(document)["n"].int64(); }), c.outcome)
        << "\"" << c.text << "\"";
  }
  const auto document = replytext::parseBody("<r/>");
  EXPECT_EQ(XmlLookup(document)["r"]["n"].optionalInt64(), std::nullopt);
}

TEST(XmlLookupTest, TruthIsYTOrANonZeroDigitAfterBlanksSignAndZeros) {
  struct Case {
    const char* text;
    std::string outcome;
  };
  const Case cases[] = {
      {"1", "no error: true"},      {"true", "no error: true"},  {"Yes", "no error: true"},
      {"T", "no error: true"},      {"y", "no error: true"},     {"  +007", "no error: true"},
      {"-1", "no error: true"},     {"9x", "no error: true"},    {"0", "no error: false"},
      {"false", "no error: false"}, {"no", "no error: false"},   {"N", "no error: false"},
      {"000", "no error: false"},   {"0x1", "no error: false"},  {"+", "no error: false"},
      {" ", "no error: false"},     {"\n\t", "no error: false"}, {"", "XML element b has no value"},
  };
  for (const Case& c : cases) {
    const auto document = replytext::parseBody(std::string("<b>") + c.text + "</b>");
    EXPECT_EQ(readOutcome([&] { return XmlLookup(document)["b"].boolean(); }), c.outcome)
        << "\"" << c.text << "\"";
  }
}

TEST(XmlLookupTest, ABodyThatIsNoXmlFindsNothing) {
  const auto document = replytext::parseBody("<html><body>oops");
  EXPECT_FALSE(XmlLookup(document)["commands"].exists());
  EXPECT_TRUE(XmlLookup(document)["commands"].isMissing());
}

}  // namespace
}  // namespace vx
