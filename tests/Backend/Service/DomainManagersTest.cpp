#include <gtest/gtest.h>

#include "Backend/Service/DomainManagers.h"
#include "Common/Server/Errors/CustomError.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

class DomainManagersTest : public testing::ServiceStoreFixture {};

TEST_F(DomainManagersTest, UnregisteredDomainHasNoManager) {
  const auto domain = addDomain("app#0");
  try {
    DomainManagers::shared().getManager(domain);
    FAIL() << "expected a failure";
  } catch (const CustomError& error) {
    EXPECT_EQ(error.message(), "Could not get manager for domain app#0");
  }
}

TEST_F(DomainManagersTest, ManagerIsKeptUntilRemoved) {
  const auto domain = addDomain("app#0");
  registry_->addDomain({"app#0", "ann"});
  EXPECT_EQ(DomainManagers::shared().getManager(domain).identifier(), "app#0");

  // The cached manager outlives the registration; only its removal forgets it.
  registry_->removeDomain("app#0");
  EXPECT_EQ(DomainManagers::shared().getManager(domain).identifier(), "app#0");
  DomainManagers::shared().removeManager(domain.id());
  EXPECT_THROW(DomainManagers::shared().getManager(domain), CustomError);
}

}  // namespace
}  // namespace vx
