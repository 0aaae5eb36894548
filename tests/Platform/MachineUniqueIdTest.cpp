/*
 * Checks that the application's machine id is a UUID derived repeatably from a machine-id file
 * without showing its content, and that random UUIDs differ.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "Platform/MachineUniqueId.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx::platform {
namespace {

// Matches upper-case version 4 UUIDs: the third group starts with 4, the fourth with 8, 9, A or B.
const std::regex kUuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

std::filesystem::path machineIdFile(const test::TemporaryFolder& folder, const std::string& text) {
  const auto file = folder.path() / "machine-id";
  std::ofstream(file) << text;
  return file;
}

TEST(MachineUniqueIdTest, IsStablePerMachineAndHidesTheMachineId) {
  test::TemporaryFolder folder;
  const std::string raw = "0123456789abcdef0123456789abcdef";
  const auto id = applicationMachineId(machineIdFile(folder, raw + "\n"));
  ASSERT_TRUE(id);
  EXPECT_TRUE(std::regex_match(*id, kUuid)) << *id;
  // Reads the file written above a second time, so both calls see the same text.
  EXPECT_EQ(applicationMachineId(folder.path() / "machine-id"), id);
  EXPECT_EQ(id->find("01234567"), std::string::npos);
  // The helper overwrites the same file, so only the content differs, not the path.
  EXPECT_NE(applicationMachineId(machineIdFile(folder, "fedcba9876543210fedcba9876543210")), id);
}

TEST(MachineUniqueIdTest, NoMachineIdGivesNoneAndRandomUuidsDiffer) {
  test::TemporaryFolder folder;
  EXPECT_EQ(applicationMachineId(folder.path() / "missing"), std::nullopt);
  EXPECT_EQ(applicationMachineId(machineIdFile(folder, "uninitialized\n")), std::nullopt);
  const auto first = randomUuid();
  EXPECT_TRUE(std::regex_match(first, kUuid)) << first;
  EXPECT_NE(randomUuid(), first);
}

}  // namespace
}  // namespace vx::platform
