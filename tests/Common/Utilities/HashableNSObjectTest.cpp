/*
 * Checks that a map keyed by wrapped shared objects goes by the objects' own isEqual and hash, not
 * by their addresses.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "Common/Utilities/HashableNSObject.h"

namespace vx {
namespace {

// Equal by its name, as a platform object that compares its contents.
struct NamedObject {
  std::string name;

  bool isEqual(const NamedObject& other) const { return name == other.name; }
  std::size_t hash() const { return std::hash<std::string>()(name); }
};

HashableNSObject<NamedObject> wrap(std::string name) {
  return {std::make_shared<const NamedObject>(NamedObject{std::move(name)})};
}

TEST(HashableNSObjectTest, DistinctObjectsThatReportEqualityAreOneKey) {
  std::unordered_map<HashableNSObject<NamedObject>, int> inProgress;
  const auto first = wrap("evict");
  const auto second = wrap("evict");
  // Two separate allocations, so sharing an entry can come only from equal contents: 2 replaces 1
  // under "evict", and "sync" brings the size to 2.
  ASSERT_NE(first.value, second.value);
  inProgress[first] = 1;
  inProgress[second] = 2;
  inProgress[wrap("sync")] = 3;
  EXPECT_EQ(inProgress.size(), 2u);
  EXPECT_EQ(inProgress.at(first), 2);
  EXPECT_EQ(inProgress.count(wrap("materialize")), 0u);
}

}  // namespace
}  // namespace vx
