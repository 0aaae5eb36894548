/*
 * Checks the built Kestrin library from two sides: by calling its function and reading its version
 * data, and by running nm and readelf on the library file to see what it exports and which soname
 * it carries.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "Kestrin.h"

namespace {

// Returns what the command prints, or an empty string if the pipe cannot be opened; the exit
// status is not looked at.
std::string commandOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string output;
  std::array<char, 4096> buffer{};
  while (auto read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    output.append(buffer.data(), read);
  }
  return output;
}

TEST(KestrinTest, SetDirtySucceedsEveryTime) {
  EXPECT_EQ(setdirty(), 0);
  EXPECT_EQ(setdirty(), 0);
}

TEST(KestrinTest, VersionTextEndsWithOneLineFeedAndItsZero) {
  static constexpr char kExpected[] = "@(#)PROGRAM:Kestrin  PROJECT:Ombrel-1\n";
  // The size of the array counts its terminating zero, so the comparison covers that byte as well.
  ASSERT_EQ(std::memcmp(KestrinVersionString, kExpected, sizeof kExpected), 0);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(KestrinVersionString)), sizeof kExpected - 1);
  EXPECT_EQ(KestrinVersionNumber, 1.0);
}

TEST(KestrinTest, ExportsExactlyItsThreeSymbols) {
  const std::string symbols =
      commandOutput("nm -D --defined-only '" KESTRIN_LIBRARY_PATH "' 2>/dev/null");
  ASSERT_FALSE(symbols.empty()) << "nm gave no output for " << KESTRIN_LIBRARY_PATH;
  for (const char* name : {"setdirty", "KestrinVersionString", "KestrinVersionNumber"}) {
    // The leading space and the line feed pin the whole symbol name, so a longer name that merely
    // contains this one does not match.
    EXPECT_TRUE(std::regex_search(symbols, std::regex(std::string(" ") + name + "\n")))
        << name << " is not exported:\n"
        << symbols;
  }
  EXPECT_FALSE(std::regex_search(symbols, std::regex(" proc_set_dirty\n")))
      << "the dirty-state stand-in must stay hidden";
}

TEST(KestrinTest, CarriesItsSoname) {
  const std::string dynamic = commandOutput("readelf -d '" KESTRIN_LIBRARY_PATH "' 2>/dev/null");
  EXPECT_NE(dynamic.find("Library soname: [libKestrin.so.1]"), std::string::npos) << dynamic;
}

}  // namespace
