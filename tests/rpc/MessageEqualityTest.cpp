/*
 * Checks value equality and hashing of protobuf messages in general. A table of cases builds two
 * messages each, and one parameterised test compares them in both directions and requires equal
 * hashes where they are equal. The rows centre on where a comparison of serialized bytes or of
 * printed text would go wrong: signed zeros, NaN, field presence, unknown fields and differing
 * types. A last test uses the hash and equality functors together in a map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "rpc/MessageEquality.h"
#include "stelvo_activities.pb.h"
#include "stelvo_auth.pb.h"
#include "stelvo_conflicts.pb.h"
#include "stelvo_domains.pb.h"
#include "stelvo_server_info.pb.h"
#include "stelvo_testing.pb.h"
#include "tests/rpc/SampleDomain.h"

namespace {

using google::protobuf::Message;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using vx::test::sampleDomain;

// Returns the copy through the base class, so that messages of different types fit in one table.
template <class T>
std::unique_ptr<Message> copyOf(const T& value) {
  return std::make_unique<T>(value);
}

// Builds a message from wire bytes, for content the setters cannot produce, such as unknown
// fields.
template <class T>
std::unique_ptr<Message> parsed(const std::string& bytes) {
  auto message = std::make_unique<T>();
  EXPECT_TRUE(message->ParseFromString(bytes));
  return message;
}

// Two values and whether they are the same value; equal ones must also hash
// alike.
struct EqualityCase {
  const char* name;
  // A function and not a finished message, so each message is built when its test runs and not
  // while the static table is initialised.
  std::function<std::unique_ptr<Message>()> left;
  std::function<std::unique_ptr<Message>()> right;
  bool equal;
};

class MessageEqualityTest : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(MessageEqualityTest, ComparesAndHashesByValue) {
  const auto left = GetParam().left();
  const auto right = GetParam().right();
  EXPECT_EQ(vx::messagesEqual(*left, *right), GetParam().equal);
  // Equality has to be symmetric, so a comparison that looks only at the fields set on its left
  // side fails here.
  EXPECT_EQ(vx::messagesEqual(*right, *left), GetParam().equal);
  // Unequal messages are allowed to collide, so nothing is asked of their hashes.
  if (GetParam().equal) {
    EXPECT_EQ(vx::messageHash(*left), vx::messageHash(*right));
  }
}

// Byte rows begin with a tag, field number times 8 plus wire type: 10 09 is field 2 as a varint
// with value 9, and 0A 01 6B is field 1 holding the one-byte text "k". That last pair parses in
// both test messages, so only the type tells them apart.
const EqualityCase kCases[] = {
    {"SameDomain", [] { return copyOf(sampleDomain("a", Domain::MOUNTED, 12.5)); },
     [] { return copyOf(sampleDomain("a", Domain::MOUNTED, 12.5)); }, true},
    {"DomainStateDiffers", [] { return copyOf(sampleDomain("a", Domain::NEW, 12.5)); },
     [] { return copyOf(sampleDomain("a", Domain::MOUNTED, 12.5)); }, false},
    {"DomainCreatedDiffers", [] { return copyOf(sampleDomain("a", Domain::NEW, 12.5)); },
     [] { return copyOf(sampleDomain("a", Domain::NEW, 12.0)); }, false},
    {"NegativeZeroEqualsZero", [] { return copyOf(sampleDomain("a", Domain::NEW, -0.0)); },
     [] { return copyOf(sampleDomain("a", Domain::NEW, 0.0)); }, true},
    {"NegativeZeroEqualsAbsent",
     [] {
       Domain d;
       // Negative zero has a nonzero bit pattern, so protobuf serializes it although the field has
       // no presence. The comparison must still treat it like a field that was never set.
       d.set_created(-0.0);
       return copyOf(d);
     },
     [] { return std::make_unique<Domain>(); }, true},
    {"NegativeZeroInsideAPresentDomain",
     [] {
       SetSettingsParams p;
       p.mutable_domain()->set_created(-0.0);
       return copyOf(p);
     },
     [] {
       SetSettingsParams p;
       // Calling the mutable accessor is enough to make the submessage present, although all its
       // fields keep their defaults.
       p.mutable_domain();
       return copyOf(p);
     },
     true},
    {"NaNIsUnequalToItsCopy", [] { return copyOf(sampleDomain("a", Domain::NEW, kNaN)); },
     [] { return copyOf(sampleDomain("a", Domain::NEW, kNaN)); }, false},
    {"NaNTimestampOfAConflict",
     [] {
       ConflictEntry c;
       // NaN is unequal to itself, and the rule has to hold for any message with a double, not
       // just for Domain.
       c.set_timestamp(kNaN);
       return copyOf(c);
     },
     [] {
       ConflictEntry c;
       c.set_timestamp(kNaN);
       return copyOf(c);
     },
     false},
    {"AbsentDomainDiffersFromDefaultDomain", [] { return std::make_unique<SetSettingsParams>(); },
     [] {
       SetSettingsParams p;
       p.mutable_domain();
       return copyOf(p);
     },
     false},
    {"OptionalAbsentDiffersFromSetToDefault", [] { return std::make_unique<SystemStatusData>(); },
     [] {
       SystemStatusData s;
       // The field is optional and so tracks presence: set to false is a different value from not
       // set.
       s.set_realtimeenabled(false);
       return copyOf(s);
     },
     false},
    {"OptionalSetToEqualValues",
     [] {
       SystemStatusData s;
       s.set_apilevel(0);
       return copyOf(s);
     },
     [] {
       SystemStatusData s;
       s.set_apilevel(0);
       return copyOf(s);
     },
     true},
    {"UnknownEnumNumberEqualsTheSameNumber",
     [] { return parsed<Select2FAMethodParams>("\x10\x09"); },
     [] {
       Select2FAMethodParams p;
       // The enum names only 0 to 4, but proto3 enums are open and keep 9 as it is, so the parsed
       // and the assigned number must match.
       p.set_method(static_cast<SingleUiEvent::MethodsFor2FA>(9));
       return copyOf(p);
     },
     true},
    {"RepeatedOrderMatters",
     [] {
       RunTestingOperationsParams p;
       p.add_ids(1);
       p.add_ids(2);
       return copyOf(p);
     },
     [] {
       RunTestingOperationsParams p;
       p.add_ids(2);
       p.add_ids(1);
       return copyOf(p);
     },
     false},
    {"RepeatedLengthMatters",
     [] {
       Settings s;
       s.add_settings();
       return copyOf(s);
     },
     [] {
       Settings s;
       s.add_settings();
       // Both entries are empty, so the two lists differ in nothing but their length.
       s.add_settings();
       return copyOf(s);
     },
     false},
    {"UnknownFieldsMakeADifference", [] { return parsed<OpenWebDrmFileResult>("\x08\x01"); },
     [] { return std::make_unique<OpenWebDrmFileResult>(); }, false},
    {"SameBytesDecodeToEqualValues",
     [] { return parsed<TestingOperation>(std::string("\x08\x01\x2A\x01x", 5)); },
     [] { return parsed<TestingOperation>(std::string("\x08\x01\x2A\x01x", 5)); }, true},
    {"DifferentTypesWithTheSameBytes", [] { return parsed<TestParams>("\x0A\x01k"); },
     [] { return parsed<TestResult>("\x0A\x01k"); }, false},
};

INSTANTIATE_TEST_SUITE_P(Values, MessageEqualityTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lookup needs both functors to agree: the hash picks the bucket and the equality confirms the
// key. Changing just the state or just the creation time must make the lookup miss.
TEST(MessageKeyTest, ADomainKeyIsFoundOnlyWithAnEqualDomain) {
  std::unordered_map<Domain, int, vx::MessageHash, vx::MessageEqual> registry;
  registry.emplace(sampleDomain("a", Domain::MOUNTED, 1.0), 7);
  EXPECT_EQ(registry.count(sampleDomain("a", Domain::MOUNTED, 1.0)), 1U);
  EXPECT_EQ(registry.count(sampleDomain("a", Domain::LOGIN, 1.0)), 0U);
  EXPECT_EQ(registry.count(sampleDomain("a", Domain::MOUNTED, 2.0)), 0U);
}

}  // namespace
