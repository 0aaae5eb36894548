/*
 * Runs tables of version texts through the splitting into numbers and through the comparison built
 * on it. No text is an error: a component that is no number counts as 0, and so even odd input has
 * a defined order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Backend/AutoUpdate/VersionComparison.h"

namespace vx {
namespace {

struct ComponentsCase {
  const char* text;
  std::vector<std::int64_t> components;
};

TEST(VersionComparisonTest, VersionTextsReadAsTheirComponents) {
  // "vVv1.2vV" loses every v at both ends and leaves 1 and 2. Empty components are dropped, so
  // "1..2" has two. One sign is allowed, but "+-3" is no number and gives 0. The limits of 64 bits
  // are still read, while one more, 9223372036854775808, becomes 0 and not the maximum.
  const ComponentsCase cases[] = {
      {"23.253.3", {23, 253, 3}},
      {"v1.2", {1, 2}},
      {"V1.2v", {1, 2}},
      {"vVv1.2vV", {1, 2}},
      // The letter is stripped before the whitespace, so behind a space it stays.
      {" v1.2", {0, 2}},
      {"v 1.2 ", {1, 2}},
      {"\t\n1.2\r\n", {1, 2}},
      {"\u00a01.2\u2028", {1, 2}},
      {"1..2", {1, 2}},
      {"1.2.", {1, 2}},
      {".1.2", {1, 2}},
      {"1.2-beta", {1, 0}},
      {"1.+3", {1, 3}},
      {"1.-3", {1, -3}},
      {"1.+-3", {1, 0}},
      {"1.++3", {1, 0}},
      {"1.-", {1, 0}},
      {"1.+", {1, 0}},
      {"1. 2", {1, 0}},
      {"1.0x10", {1, 0}},
      {"1.\u0663", {1, 0}},  // a digit, but no ASCII digit
      {"9223372036854775807", {std::numeric_limits<std::int64_t>::max()}},
      {"-9223372036854775808", {std::numeric_limits<std::int64_t>::min()}},
      {"9223372036854775808", {0}},
      {"1.99999999999999999999999", {1, 0}},
      {"", {}},
      {"...", {}},
      {"v", {}},
      {"abc", {0}},
      {"0.0", {0, 0}},
      {"\xff.2", {0, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(versionComponents(c.text), c.components) << "'" << c.text << "'";
  }
}

struct OrderCase {
  const char* a;
  const char* b;
  VersionOrder order;
};

// Gives the order a name, so that a failed expectation prints "lower" and not a bare value.
const char* nameOf(VersionOrder order) {
  switch (order) {
    case VersionOrder::lower:
      return "lower";
    case VersionOrder::same:
      return "same";
    case VersionOrder::higher:
      return "higher";
  }
  return "?";
}

TEST(VersionComparisonTest, VersionsCompareComponentByComponentPaddedWithZeros) {
  // The shorter list is padded with zeros: "1.-3" against "1" compares -3 with 0 and is lower. "
  // v1.2" keeps its letter behind the space, reads as 0 and 2, and so is lower than "1.2".
  const OrderCase cases[] = {
      {"v1.2", "1.2.0", VersionOrder::same},
      {"1.2", "1.2.0.0", VersionOrder::same},
      {" v1.2", "1.2", VersionOrder::lower},
      {"1.10", "1.9", VersionOrder::higher},
      {"2", "1.99.99", VersionOrder::higher},
      {"1..2", "1.2", VersionOrder::same},
      {"1.2.", "1.2", VersionOrder::same},
      {"1.2-beta", "1", VersionOrder::same},
      {"1.-3", "1", VersionOrder::lower},
      {"1.2.1", "1.2", VersionOrder::higher},
      {"1.2", "1.2.1", VersionOrder::lower},
      {"99999999999999999999", "0", VersionOrder::same},
      {"", "...", VersionOrder::same},
      {"...", "abc", VersionOrder::same},
      {"abc", "0.0", VersionOrder::same},
      {"", "", VersionOrder::same},
      {"v23.253.4", "23.253.3", VersionOrder::higher},
      {"23.253.3.0", "23.253.3", VersionOrder::same},
      {"23.253", "23.253.3", VersionOrder::lower},
      {"-1", "", VersionOrder::lower},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(nameOf(compareVersions(c.a, c.b)), nameOf(c.order))
        << "'" << c.a << "' against '" << c.b << "'";
  }
}

}  // namespace
}  // namespace vx
