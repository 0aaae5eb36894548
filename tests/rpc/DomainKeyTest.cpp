/*
 * Checks the hash and equality functors used for domains as keys against the general message
 * comparison. Each pair of domains is compared both ways by the functor, and messagesEqual
 * supplies the expected answer, so the two notions of equality cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "rpc/DomainKey.h"
#include "rpc/MessageEquality.h"
#include "stelvo_domains.pb.h"
#include "tests/rpc/SampleDomain.h"

namespace {

using vx::test::sampleDomain;

// The encoding of `d` followed by field 9, which the schema does not name.
Domain withUnknownField(const Domain& d, char value) {
  // The byte 0x48 is the tag of field 9 with wire type varint (9 * 8 + 0 = 72), and the value
  // follows as a single byte, which holds for values below 128. Parsing keeps the pair as an
  // unknown field.
  Domain parsed;
  EXPECT_TRUE(parsed.ParseFromString(d.SerializeAsString() + std::string("\x48") + value));
  return parsed;
}

struct KeyCase {
  const char* name;
  Domain a;
  Domain b;
};

// The registry key must agree with the schema's value equality in every case,
// and equal keys must hash alike.
TEST(DomainKeyTest, AgreesWithTheSchemasValueEquality) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Domain base = sampleDomain("x-coredata://s/DbDomain/p1", Domain::MOUNTED, 1700000000.25);
  Domain otherName = base;
  otherName.set_name("other");
  const std::vector<KeyCase> cases = {
      {"same fields", base, base},
      {"another id", base,
       sampleDomain("x-coredata://s/DbDomain/p2", Domain::MOUNTED, 1700000000.25)},
      {"another name", base, otherName},
      {"another state", base,
       sampleDomain("x-coredata://s/DbDomain/p1", Domain::LOGIN, 1700000000.25)},
      {"another creation time", base,
       sampleDomain("x-coredata://s/DbDomain/p1", Domain::MOUNTED, 1.0)},
      {"zero and negative zero", sampleDomain("a", Domain::NEW, 0.0),
       sampleDomain("a", Domain::NEW, -0.0)},
      {"a NaN equals nothing", sampleDomain("a", Domain::NEW, kNaN),
       sampleDomain("a", Domain::NEW, kNaN)},
      {"an unknown field on one side", base, withUnknownField(base, 1)},
      {"the same unknown field", withUnknownField(base, 1), withUnknownField(base, 1)},
      {"different unknown fields", withUnknownField(base, 1), withUnknownField(base, 2)},
      {"empty domains", Domain(), Domain()},
  };
  const vx::DomainEqual equal;
  const vx::DomainHash hash;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expectation is computed, not listed in the table, so a new case needs only its two
    // domains.
    const bool expected = vx::messagesEqual(c.a, c.b);
    EXPECT_EQ(equal(c.a, c.b), expected);
    EXPECT_EQ(equal(c.b, c.a), expected);
    // Unequal domains may share a hash, so hashes are compared only for equal pairs.
    if (expected) {
      EXPECT_EQ(hash(c.a), hash(c.b));
    }
  }
  // These two results are fixed by hand, because the loop would also pass if both comparisons were
  // wrong in the same way.
  EXPECT_FALSE(equal(base, withUnknownField(base, 1)));
  EXPECT_TRUE(equal(sampleDomain("a", Domain::NEW, 0.0), sampleDomain("a", Domain::NEW, -0.0)));
}

}  // namespace
