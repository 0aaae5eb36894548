/*
 * Checks that a system status is stored under the whole domain value, not under its id alone, and
 * that the most recently stored status can also be read without a domain. Each test builds its
 * keys from one base domain and changes a single field, so a hit or miss comes down to that field.
 */
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include "Backend/Service/SystemStatusHolder.h"

namespace vx {
namespace {

Domain mountedDomain() {
  Domain domain;
  domain.set_id("x-coredata://store/DbDomain/p1");
  domain.set_name("com.corvexa.quorle.backend#0");
  domain.set_state(Domain::MOUNTED);
  domain.set_created(1700000000);
  return domain;
}

TEST(SystemStatusHolderTest, OnlyAnEqualDomainValueFindsTheStatus) {
  SystemStatusHolder holder;
  VXSystemStatus status;
  status.realTimeEnabled = true;
  holder.setSystemStatus(mountedDomain(), status);

  EXPECT_EQ(holder.systemStatus(mountedDomain()), status);
  EXPECT_EQ(holder.lastSystemStatus(), status);

  Domain otherState = mountedDomain();
  otherState.set_state(Domain::LOGIN);
  EXPECT_FALSE(holder.systemStatus(otherState).has_value());

  Domain withUnknownField = mountedDomain();
  // A field number the schema doesn't know still takes part in the comparison, so the lookup
  // misses.
  withUnknownField.GetReflection()->MutableUnknownFields(&withUnknownField)->AddVarint(99, 1);
  EXPECT_FALSE(holder.systemStatus(withUnknownField).has_value());
}

TEST(SystemStatusHolderTest, ANegativeZeroCreationTimeIsTheSameDomainAsAnAbsentOne) {
  SystemStatusHolder holder;
  VXSystemStatus status;
  status.displayName = "found";
  Domain absent = mountedDomain();
  absent.clear_created();
  holder.setSystemStatus(absent, status);
  Domain negativeZero = mountedDomain();
  // Negative zero equals 0.0 numerically but has a different bit pattern, so a comparison by raw
  // bits would miss the status here.
  negativeZero.set_created(-0.0);
  EXPECT_EQ(holder.systemStatus(negativeZero), status);
}

TEST(SystemStatusHolderTest, LastStatusFollowsTheLatestDomain) {
  SystemStatusHolder holder;
  EXPECT_FALSE(holder.lastSystemStatus().has_value());
  VXSystemStatus first;
  first.displayName = "first";
  VXSystemStatus second;
  second.displayName = "second";
  Domain other = mountedDomain();
  other.set_id("x-coredata://store/DbDomain/p2");
  holder.setSystemStatus(mountedDomain(), first);
  holder.setSystemStatus(other, second);
  EXPECT_EQ(holder.lastSystemStatus()->displayName, "second");
  // Storing a status for p2 moves the last status on but leaves the entry of p1 in place.
  EXPECT_EQ(holder.systemStatus(mountedDomain())->displayName, "first");
}

}  // namespace
}  // namespace vx
