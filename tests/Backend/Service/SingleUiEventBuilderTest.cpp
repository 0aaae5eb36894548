/*
 * Checks how the builder fills in an event for the user interface. If only a type and the domains
 * are given, the importance and the single area follow from the type, which a table of types
 * verifies. If the caller gives them, they are used as they are. The choice between one domain and
 * all domains decides whether the event carries a domain at all.
 */
#include <gtest/gtest.h>

#include "Backend/Service/SingleUiEventBuilder.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

struct TypeCase {
  // An int and not the enum, so that the table can also hold bare numbers such as -1.
  int eventType;
  SingleUiEvent::Importance importance;
  SingleUiEvent::Area area;
};

class SingleUiEventDefaultsTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(SingleUiEventDefaultsTest, ImportanceAndAreaComeFromTheType) {
  const TypeCase& c = GetParam();
  Domain domain;
  domain.set_id("x-coredata://store/DbDomain/p1");
  // Importance and areas are left out here, which makes the builder derive them.
  auto event = singleUiEvent::make(static_cast<SingleUiEvent::UiEventType>(c.eventType),
                                   singleUiEvent::Domains::one(domain));
  // The number is kept even if the type has no rule of its own.
  EXPECT_EQ(event.eventtype(), c.eventType);
  EXPECT_EQ(event.importance(), c.importance);
  // Stops before the area is read, as an index into an empty list would be out of range.
  ASSERT_EQ(event.areas_size(), 1);
  EXPECT_EQ(event.areas(0), c.area);
}

// The locking and conflict types have values of their own. The others listed, bare numbers
// included, get system importance and the general area.
INSTANTIATE_TEST_SUITE_P(
    Types, SingleUiEventDefaultsTest,
    ::testing::Values(TypeCase{SingleUiEvent::UNSPECIFIED, SingleUiEvent::IMPORTANCE_SYSTEM,
                               SingleUiEvent::AREA_GENERAL},
                      TypeCase{SingleUiEvent::RESTART_APP, SingleUiEvent::IMPORTANCE_SYSTEM,
                               SingleUiEvent::AREA_GENERAL},
                      TypeCase{SingleUiEvent::SHOW_2FA_WINDOW, SingleUiEvent::IMPORTANCE_SYSTEM,
                               SingleUiEvent::AREA_GENERAL},
                      TypeCase{SingleUiEvent::SYNC_STOPPED, SingleUiEvent::IMPORTANCE_SYSTEM,
                               SingleUiEvent::AREA_GENERAL},
                      TypeCase{SingleUiEvent::LOCKED_ON_OPEN, SingleUiEvent::IMPORTANCE_VERBOSE,
                               SingleUiEvent::AREA_LOCKING},
                      TypeCase{SingleUiEvent::UNLOCKED_ON_CLOSE, SingleUiEvent::IMPORTANCE_VERBOSE,
                               SingleUiEvent::AREA_LOCKING},
                      TypeCase{SingleUiEvent::LOCKED_BY_ANOTHER_USER,
                               SingleUiEvent::IMPORTANCE_IMPORTANT, SingleUiEvent::AREA_LOCKING},
                      TypeCase{SingleUiEvent::LOCKING_CAUSED_ERROR,
                               SingleUiEvent::IMPORTANCE_IMPORTANT, SingleUiEvent::AREA_LOCKING},
                      TypeCase{SingleUiEvent::SSO_RELOGIN_REQUIRED,
                               SingleUiEvent::IMPORTANCE_SYSTEM, SingleUiEvent::AREA_GENERAL},
                      TypeCase{SingleUiEvent::UPDATE_AVAILABLE, SingleUiEvent::IMPORTANCE_SYSTEM,
                               SingleUiEvent::AREA_GENERAL},
                      TypeCase{SingleUiEvent::CONFLICT, SingleUiEvent::IMPORTANCE_IMPORTANT,
                               SingleUiEvent::AREA_CONFLICT},
                      TypeCase{22, SingleUiEvent::IMPORTANCE_SYSTEM, SingleUiEvent::AREA_GENERAL},
                      TypeCase{30, SingleUiEvent::IMPORTANCE_SYSTEM, SingleUiEvent::AREA_GENERAL},
                      TypeCase{-1, SingleUiEvent::IMPORTANCE_SYSTEM, SingleUiEvent::AREA_GENERAL}),
    [](const ::testing::TestParamInfo<TypeCase>& info) {
      const int type = info.param.eventType;
      // Names the case after the enum value where there is one, so a failing type can be
      // recognized in the test's name.
      if (SingleUiEvent::UiEventType_IsValid(type)) {
        return SingleUiEvent::UiEventType_Name(static_cast<SingleUiEvent::UiEventType>(type));
      }
      // Test names may not contain a minus sign, so the sign is spelled out and the number made
      // positive: -1 gives the text "unknown minus 1".
      return test::testCaseName("unknown " + std::string(type < 0 ? "minus " : "") +
                                std::to_string(type < 0 ? -type : type));
    });

TEST(SingleUiEventBuilderTest, GivenImportanceAndAreasAreKeptEvenAnEmptyList) {
  // Derived values for a conflict would be important and the conflict area, so each argument given
  // here differs from what the builder would choose. An empty list means no areas and is not taken
  // for a missing argument.
  auto event =
      singleUiEvent::make(SingleUiEvent::CONFLICT, singleUiEvent::Domains::all(),
                          SingleUiEvent::IMPORTANCE_VERBOSE, std::vector<SingleUiEvent::Area>{});
  EXPECT_EQ(event.importance(), SingleUiEvent::IMPORTANCE_VERBOSE);
  EXPECT_EQ(event.areas_size(), 0);
}

TEST(SingleUiEventBuilderTest, OneDomainIsCopiedWholeAndAllDomainsLeavesNoDomain) {
  Domain domain;
  domain.set_id("id-1");
  domain.set_name("com.corvexa.quorle.backend#0");
  domain.set_created(1700000000.5);
  auto forOne = singleUiEvent::make(SingleUiEvent::LOGIN_DONE, singleUiEvent::Domains::one(domain));
  ASSERT_TRUE(forOne.has_domain());
  // Comparing the serialized forms covers the whole message at once, including fields that were
  // left unset.
  EXPECT_EQ(forOne.domain().SerializeAsString(), domain.SerializeAsString());
  // No token was passed, so the field stays empty.
  EXPECT_EQ(forOne.token2fa(), "");

  auto forAll = singleUiEvent::make(SingleUiEvent::RESTART_APP, singleUiEvent::Domains::all());
  // An event for all domains is recognized by the absent field, not by a domain with an empty id.
  EXPECT_FALSE(forAll.has_domain());
}

}  // namespace
}  // namespace vx
