/*
 * Tests a store that keeps at most one pending challenge token for each domain id. Setting a token
 * replaces the previous one, while setting an empty token or removing it leaves no value for that
 * id. The last test goes through the service's coroutine, which works on the shared store instead
 * of a local one.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "Backend/Service/Pending2FAStore.h"
#include "Backend/Service/Service.h"
#include "Platform/Executors.h"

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

TEST(Pending2FAStoreTest, ClearingTheChallengeOfADomainLeavesOtherDomainsAlone) {
  // The shared store outlives the test, so the ids here differ from the plain "a" and "b" used
  // above.
  auto& store = Pending2FAStore::shared();
  store.setToken("challenge-a", "clear-a");
  store.setToken("challenge-b", "clear-b");
  Domain domain;
  domain.set_id("clear-a");
  for (int round = 0; round < 2; ++round) {  // the second finds nothing to clear
    // `get()` waits for the coroutine and rethrows what it threw, so a second round that failed on
    // the absent token would fail the test.
    boost::asio::co_spawn(platform::poolExecutor(), Service::clearPending2FAChallenge(domain),
                          boost::asio::use_future)
        .get();
  }
  EXPECT_FALSE(store.token("clear-a").has_value());
  EXPECT_EQ(store.token("clear-b"), "challenge-b");
}

}  // namespace
}  // namespace vx
