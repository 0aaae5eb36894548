/*
 * Checks the JSON name of every field in the schema against a small local copy of the camel-case
 * rule, then pins a few names literally, so that a mistake in that copy could not hide.
 */
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/rpc/SchemaPool.h"

namespace {

using google::protobuf::Descriptor;

// Drops each underscore and raises the letter after it: "file_path" becomes "filePath". Other
// characters stay as they are, including a capital first letter.
std::string lowerCamel(const std::string& name) {
  std::string out;
  bool upper = false;
  for (char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

TEST(JsonNamesTest, OnlyTheTwentyThreeUnderscoreNamesChangeTheirJsonName) {
  int underscored = 0;
  for (const Descriptor* message : vx::test::schemaMessages()) {
    for (int f = 0; f < message->field_count(); ++f) {
      const auto* field = message->field(f);
      SCOPED_TRACE(field->full_name());
      if (field->name().find('_') != std::string::npos) ++underscored;
      EXPECT_EQ(field->json_name(), lowerCamel(field->name()));
    }
  }
  EXPECT_EQ(underscored, 23);
}

TEST(JsonNamesTest, ExamplesFromTheClients) {
  const Descriptor* conflict = vx::test::schemaPool().FindMessageTypeByName("ConflictEntry");
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->FindFieldByName("file_path")->json_name(), "filePath");
  EXPECT_EQ(conflict->FindFieldByName("original_path")->json_name(), "originalPath");
  const Descriptor* customization =
      vx::test::schemaPool().FindMessageTypeByName("CustomizationData");
  ASSERT_NE(customization, nullptr);
  // The letters after the underscores are capitals already, so only the underscores disappear.
  EXPECT_EQ(customization->FindFieldByName("PRODUCT_BLOG_URL")->json_name(), "PRODUCTBLOGURL");
  EXPECT_EQ(customization->FindFieldByName("LaunchURL")->json_name(), "LaunchURL");
}

}  // namespace
