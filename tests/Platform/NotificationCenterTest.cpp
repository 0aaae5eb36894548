/*
 * Checks that a post runs only the observers registered under its name and hands them the object
 * string, and that the token from addObserver ends a registration, even from inside the callback
 * being run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/NotificationCenter.h"

namespace vx::platform {
namespace {

TEST(NotificationCenterTest, PostsReachOnlyObserversOfTheName) {
  NotificationCenter center;
  std::vector<std::string> seen;
  const auto token =
      center.addObserver("changed", [&seen](const std::string& object) { seen.push_back(object); });
  center.addObserver("other", [&seen](const std::string&) { seen.push_back("wrong"); });
  center.post("changed", "/EXTERNAL/a");
  center.removeObserver(token);
  center.post("changed", "/EXTERNAL/b");
  EXPECT_EQ(seen, std::vector<std::string>{"/EXTERNAL/a"});
}

TEST(NotificationCenterTest, AnObserverMayRemoveItselfWhilePosted) {
  NotificationCenter center;
  int calls = 0;
  // Declared before the registration because the callback captures it by reference and reads it
  // only during a post.
  std::uint64_t token = 0;
  token = center.addObserver("n", [&](const std::string&) {
    ++calls;
    center.removeObserver(token);
  });
  center.post("n", "x");
  center.post("n", "x");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vx::platform
