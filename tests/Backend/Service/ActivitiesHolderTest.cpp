#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Backend/Service/ActivitiesHolder.h"

namespace vx {
namespace {

RpcActivity activity(RpcActivity::Result result = RpcActivity::OK) {
  RpcActivity made;
  made.set_id(9999);  // a client's id never survives
  made.set_type(RpcActivity::MODIFIED_ITEM);
  made.set_result(result);
  return made;
}

std::vector<std::uint64_t> ids(const std::vector<RpcActivity>& activities) {
  std::vector<std::uint64_t> out;
  for (const auto& a : activities) out.push_back(a.id());
  return out;
}

std::vector<std::uint64_t> range(std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint64_t> out;
  for (auto id = from; id < to; ++id) out.push_back(id);
  return out;
}

TEST(ActivitiesHolderTest, AStreamBehindGetsWhatItMissedAndAFirstCallAfterWrapGetsSlotOrder) {
  ActivitiesHolder holder;
  for (int n = 0; n < 130; ++n) holder.add("d", activity());
  auto expected = std::vector<std::uint64_t>{128, 129};
  auto rest = range(2, 128);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(ids(holder.activities("d", 0)), expected);

  EXPECT_EQ(ids(holder.activities("d", 127)), (std::vector<std::uint64_t>{127, 128, 129}));
  EXPECT_TRUE(holder.activities("d", 130).empty()) << "up to date";
  EXPECT_TRUE(holder.activities("other", 0).empty());
}

TEST(ActivitiesHolderTest, PushedOutFailuresComeFirstAndCountAgainstTheMessageBound) {
  ActivitiesHolder holder;
  holder.add("d", activity(RpcActivity::Result(2)));
  for (int n = 1; n < 129; ++n) holder.add("d", activity());
  const auto first = holder.activities("d", 0);
  auto expected = std::vector<std::uint64_t>{0, 128};
  auto rest = range(1, 127);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(ids(first), expected) << "slot 127 is never sent to this stream";
  EXPECT_EQ(first.front().result(), RpcActivity::Result(2));
  // A stream past id 0 never gets the pushed-out failure again.
  EXPECT_EQ(ids(holder.activities("d", 128)), std::vector<std::uint64_t>{128});
}

TEST(ActivitiesHolderTest, KeepsOnlyTheLatest127PushedOutFailures) {
  ActivitiesHolder holder;
  for (int n = 0; n < 128 + 130; ++n) holder.add("d", activity(RpcActivity::GENERIC_ERROR));
  const auto first = holder.activities("d", 0);
  ASSERT_EQ(first.size(), 128u);
  EXPECT_EQ(ids({first.begin(), first.begin() + 127}), range(3, 130));
  EXPECT_EQ(first.back().id(), 256u) << "slot 0 fills the last place";
}

TEST(ActivitiesHolderTest, ResetRestartsIdsAtZeroWithoutWaking) {
  ActivitiesHolder holder;
  holder.reset("none");
  auto waiters = holder.waiters("d");
  holder.add("d", activity());
  holder.add("d", activity());
  const auto generation = waiters->generation();
  holder.reset("d");
  EXPECT_EQ(waiters->generation(), generation);
  EXPECT_TRUE(holder.activities("d", 0).empty());
  holder.add("d", activity());
  EXPECT_EQ(ids(holder.activities("d", 0)), std::vector<std::uint64_t>{0});
  EXPECT_EQ(holder.waiters("d"), waiters) << "the waiter outlives the clearing";
}

}  // namespace
}  // namespace vx
