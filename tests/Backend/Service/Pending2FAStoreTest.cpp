#include <gtest/gtest.h>

#include "Backend/Service/Pending2FAStore.h"

namespace vx {
namespace {

TEST(Pending2FAStoreTest, LatestTokenWinsAndAnEmptyTokenLeavesNoEntry) {
  Pending2FAStore store;
  EXPECT_FALSE(store.token("a").has_value());

  store.setToken("challenge-1", "a");
  store.setToken("challenge-b", "b");
  store.setToken("challenge-2", "a");
  EXPECT_EQ(store.token("a"), "challenge-2");
  EXPECT_EQ(store.token("b"), "challenge-b") << "domains keep apart";

  store.setToken("", "a");
  EXPECT_FALSE(store.token("a").has_value());
  EXPECT_EQ(store.token("b"), "challenge-b");
}

TEST(Pending2FAStoreTest, RemovalEndsTheChallengeAndIsHarmlessWithoutOne) {
  Pending2FAStore store;
  store.removeToken("a");
  store.setToken("challenge", "a");
  store.removeToken("a");
  EXPECT_FALSE(store.token("a").has_value());
}

}  // namespace
}  // namespace vx
