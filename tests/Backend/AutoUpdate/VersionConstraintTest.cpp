/*
 * Checks first how a single comparison splits into operator and version, then how a
 * comma-separated list of them decides about a server version. Unknown operators are no error:
 * they stay part of the version text, which then rarely means what it seems to.
 */
#include <gtest/gtest.h>

#include "Backend/AutoUpdate/VersionConstraint.h"

namespace vx {
namespace {

TEST(VersionConstraintTest, AComparisonSplitsIntoOperatorAndVersion) {
  // Two-character operators must be tried before "<" and ">", or "<=1.2" would split into "<" and
  // "=1.2". Text without a known operator at its start is compared with "==".
  const struct {
    const char* text;
    const char* op;
    const char* version;
  } cases[] = {
      {"<=1.2", "<=", "1.2"}, {">=1.2", ">=", "1.2"}, {"==1.2", "==", "1.2"},
      {"!=1.2", "!=", "1.2"}, {"<1.2", "<", "1.2"},   {">1.2", ">", "1.2"},
      {"1.2", "==", "1.2"},   {"=1.2", "==", "=1.2"}, {"~>1.0", "==", "~>1.0"},
      {">=", ">=", ""},       {"<", "<", ""},         {"", "==", ""},
      {"<<1", "<", "<1"},     {"=<1", "==", "=<1"},   {"!1", "==", "!1"},
  };
  for (const auto& c : cases) {
    auto [op, version] = parseVersionConstraint(c.text);
    EXPECT_EQ(op, c.op) << c.text;
    EXPECT_EQ(version, c.version) << c.text;
  }
}

struct MatchCase {
  const char* constraint;
  const char* version;
  bool matches;
};

TEST(VersionConstraintTest, AVersionMatchesWhenEveryComparisonHolds) {
  // "=23.1" is read as equality with the version "=23.1", whose first component is no number and
  // counts as 0; it therefore matches 0.1 but not 23.1. Empty pieces between commas are skipped,
  // so "," holds no condition and accepts version 1, whereas ">=" without a version never holds.
  const MatchCase cases[] = {
      {">=23.1,<24", "23.253.3", true},
      {">=23.1,<24", "24.0", false},
      {">=23.1,<24", "22.9", false},
      {" >= 23.1 , < 24 ", "23.253.3", true},
      {" >= 23.1 , < 24 ", "24.0", false},
      {" >= 23.1 , < 24 ", "22.9", false},
      {">=\t23.1\n,<\u00a024", "23.253.3", true},
      {"23.253", "23.253.0", true},
      {"23.253", "v23.253", true},
      {"23.253", "23.253.1", false},
      {"!=23.1", "23.1.0", false},
      {"!=23.1", "23.1.1", true},
      {"!=23.1", "v23.1", false},
      {"!=23.1", "1", true},
      {"=23.1", "0.1", true},
      {"=23.1", "23.1", false},
      {">=", "1", false},
      {">=", "0", false},
      {">=23.1,>=", "24", false},
      {"", "1", false},
      {">=1", "", false},
      {"", "", false},
      {",", "", false},
      {"!=1", "", false},
      {",", "1", true},
      {", ,", "1", true},
      {",,>=1,,", "1.5", true},
      {"~>1.0", "0.0", true},
      {"~>1.0", "1.0", false},
      {"<=23.253.3", "23.253.3", true},
      {">23.253.3", "23.253.3", false},
      {">23.253.3", "23.253.3.1", true},
      {"<23.1", "23.253.3", false},
      {">=24", "23.253.3", false},
      // The first failing comparison decides, the rest is not looked at.
      {"<1,>=", "5", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serverVersionMatches(c.constraint, c.version), c.matches)
        << "'" << c.constraint << "' with '" << c.version << "'";
  }
}

}  // namespace
}  // namespace vx
