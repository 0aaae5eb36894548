/*
 * Checks how a host and user become one folder name, and how an image file on disk is swapped for
 * a new one. The name cases only compare text and paths; the write cases share a fixture that
 * gives the running test its own scratch folder, made before the body and deleted after it. The
 * write tests count the entries left in that folder, so a leftover temporary file shows up as a
 * wrong count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Common/Server/ImageFolder.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

struct NameCase {
  const char* name;
  std::string host;
  std::string user;
  std::string folder;
};

class ImageFolderNameTest : public ::testing::TestWithParam<NameCase> {};

// Host and user are joined with a dot before the cleaning: an empty host with user "." gives "..",
// which becomes "__". Checking the parent path as well as the name proves that "../../etc" stays
// one component and cannot climb out of the data folder.
TEST_P(ImageFolderNameTest, StaysOneComponentInsideTheDataFolder) {
  const auto& param = GetParam();
  EXPECT_EQ(imagefolder::folderName(param.host, param.user), param.folder);
  const std::filesystem::path container = "/c";
  const auto path = imagefolder::folderPath(container, param.host, param.user);
  EXPECT_EQ(path.parent_path(), container / "Vaultrix" / "Corvexa Quorle" / "data");
  EXPECT_EQ(path.filename(), param.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImageFolderNameTest,
    ::testing::Values(NameCase{"HostDotUser", "files.example.com", "alice",
                               "files.example.com.alice"},
                      NameCase{"DotInTheUserKept", "h", "alice.smith", "h.alice.smith"},
                      NameCase{"ParentStepsLoseTheirSlashes", "h", "../../etc", "h..._.._etc"},
                      NameCase{"SlashReplaced", "h", "a/b", "h.a_b"},
                      NameCase{"EveryInvalidCharacterReplaced", "h", "a:b*c?d\"e<f>g|h\\i",
                               "h.a_b_c_d_e_f_g_h_i"},
                      NameCase{"DotsOnlyBecomeUnderscores", "", ".", "__"},
                      NameCase{"EmptyHostAndUser", "", "", "_"},
                      NameCase{"NulByteReplaced", "h", std::string("a\0b", 3), "h.a_b"}),
    test::NameOfCase());

class ImageFolderWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running side by side out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() /
             ("vx-images-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::filesystem::path folder;
};

TEST_F(ImageFolderWriteTest, ReplacesTheOldImageAndLeavesNoTemporaryFile) {
  const auto target = folder / "profileImg.png";
  // The unnamed stream closes at the end of this statement, so "old" is written out before the
  // replacement starts.
  std::ofstream(target) << "old";
  // The explicit length 9 keeps the bytes after the NUL, where a plain literal would end at "new".
  imagefolder::replaceFile(target, std::string("new\0bytes", 9));
  EXPECT_EQ(read(target), std::string("new\0bytes", 9));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ImageFolderWriteTest, AFailedWriteIsReportedAndLeavesNothingBehind) {
  // A directory with contents holds the target name, so the new file cannot take its place; the
  // contents must survive the attempt.
  const auto occupied = folder / "brandImgLight.png";
  std::filesystem::create_directories(occupied / "inside");
  EXPECT_THROW(imagefolder::replaceFile(occupied, "new"), std::system_error);
  EXPECT_TRUE(std::filesystem::is_directory(occupied / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  // Here the parent folder does not exist, which must also end in an exception.
  EXPECT_THROW(imagefolder::replaceFile(folder / "missing" / "profileImg.png", "new"),
               std::system_error);
}

}  // namespace
}  // namespace vx
