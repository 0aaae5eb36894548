#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "tests/rpc/SchemaPool.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;

std::string lowerCamel(const std::string& name) {
  std::string out;
  bool upper = false;
  for (char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

void collectFiles(const FileDescriptor* file, std::set<const FileDescriptor*>& files) {
  if (!files.insert(file).second) return;
  for (int i = 0; i < file->dependency_count(); ++i) collectFiles(file->dependency(i), files);
}

void forEachMessage(const Descriptor* message, const auto& visit) {
  visit(message);
  for (int i = 0; i < message->nested_type_count(); ++i)
    forEachMessage(message->nested_type(i), visit);
}

TEST(JsonNamesTest, OnlyTheTwentyThreeUnderscoreNamesChangeTheirJsonName) {
  std::set<const FileDescriptor*> files;
  for (const char* root :
       {"stelvo.proto", "stelvo_mac.proto", "rpc_provider.proto", "item_identity.proto"}) {
    const FileDescriptor* file = vx::test::findFile(root);
    ASSERT_NE(file, nullptr) << root;
    collectFiles(file, files);
  }

  int underscored = 0;
  for (const FileDescriptor* file : files) {
    for (int m = 0; m < file->message_type_count(); ++m) {
      forEachMessage(file->message_type(m), [&](const Descriptor* message) {
        for (int f = 0; f < message->field_count(); ++f) {
          const auto* field = message->field(f);
          SCOPED_TRACE(field->full_name());
          if (field->name().find('_') != std::string::npos) ++underscored;
          EXPECT_EQ(field->json_name(), lowerCamel(field->name()));
        }
      });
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
  EXPECT_EQ(customization->FindFieldByName("PRODUCT_BLOG_URL")->json_name(), "PRODUCTBLOGURL");
  EXPECT_EQ(customization->FindFieldByName("LaunchURL")->json_name(), "LaunchURL");
}

}  // namespace
