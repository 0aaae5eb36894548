/*
 * Checks how cancellation reaches the one handler a progress object holds: it runs once however
 * often cancel is called, runs at once when set after the cancellation, and never runs once
 * another has replaced it.
 */
#include <gtest/gtest.h>

#include "Platform/Progress.h"

namespace vx::platform {
namespace {

TEST(ProgressTest, CancellationRunsTheHandlerOnce) {
  Progress progress;
  int calls = 0;
  progress.setCancellationHandler([&calls] { ++calls; });
  EXPECT_FALSE(progress.isCancelled());
  progress.cancel();
  progress.cancel();
  EXPECT_TRUE(progress.isCancelled());
  EXPECT_EQ(calls, 1);
}

TEST(ProgressTest, AHandlerSetAfterCancellationRunsAtOnce) {
  Progress progress;
  progress.cancel();
  int calls = 0;
  // No cancel follows, so the count of 1 can only come from the setter.
  progress.setCancellationHandler([&calls] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(ProgressTest, ANewHandlerReplacesTheOld) {
  Progress progress;
  int first = 0;
  int second = 0;
  progress.setCancellationHandler([&first] { ++first; });
  progress.setCancellationHandler([&second] { ++second; });
  progress.cancel();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace vx::platform
