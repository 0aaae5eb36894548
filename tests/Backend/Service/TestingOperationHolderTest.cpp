/*
 * Checks that equal operations share one id while they wait, and that taking an operation by id
 * hands it out once and retires the id.
 */
#include <gtest/gtest.h>

#include "Backend/Service/TestingOperationHolder.h"

namespace vx {
namespace {

platform::FileProviderTestingOperation operation(const std::string& identifier) {
  platform::FileProviderTestingOperation op;
  op.type = platform::FileProviderTestingOperation::lookup;
  op.itemIdentifier = identifier;
  return op;
}

TEST(TestingOperationHolderTest, IdsStartAtZeroAndAreNeverReused) {
  TestingOperationHolder holder;
  EXPECT_EQ(holder.registerOperation(operation("a")), 0);
  EXPECT_EQ(holder.registerOperation(operation("b")), 1);
  EXPECT_EQ(holder.registerOperation(operation("a")), 0) << "an equal operation keeps its id";

  const auto taken = holder.take(0);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->op, operation("a"));
  EXPECT_FALSE(holder.take(0)) << "collected once";
  EXPECT_FALSE(holder.take(7)) << "never handed out";
  // Ids 0 and 1 were handed out before, so the counter goes on at 2 although 0 is free again. The
  // untouched operation b keeps 1.
  EXPECT_EQ(holder.registerOperation(operation("a")), 2) << "registered again under a new id";
  EXPECT_EQ(holder.registerOperation(operation("b")), 1);
}

}  // namespace
}  // namespace vx
