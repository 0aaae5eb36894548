#include "Platform/FileProviderError.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

class ServiceFileProviderDomainsTest : public testing::ServiceStoreFixture {
 protected:
  std::vector<platform::FileProviderDomain> listWithShortRetries() {
    return run(Service::getFileProviderDomainsRetry(milliseconds(1)));
  }
};

TEST_F(ServiceFileProviderDomainsTest, ListsTheDomainsWithOneLinePerDomain) {
  registry_->addDomain({"app#0", "ann@vx.example"});
  registry_->addDomain({"app#1", "bob@vx.example"});
  const auto domains = listWithShortRetries();
  ASSERT_EQ(domains.size(), 2u);
  EXPECT_EQ(log_.count("Success getting 2 domains"), 1u);
  EXPECT_EQ(log_.count("Got domain ann@vx.example"), 1u);
  EXPECT_EQ(log_.count("Got domain bob@vx.example"), 1u);
}

TEST_F(ServiceFileProviderDomainsTest, EmptyListIsASuccess) {
  EXPECT_TRUE(listWithShortRetries().empty());
  EXPECT_EQ(log_.count("Success getting 0 domains"), 1u);
  EXPECT_EQ(log_.count("Got domain "), 0u);
}

TEST_F(ServiceFileProviderDomainsTest, ProviderNotYetKnownIsAskedForAgainUpToThirtyOneTimes) {
  const platform::FileProviderError notFound(platform::FileProviderError::providerNotFound,
                                             "provider not found");
  registry_->queueDomainListFailures(std::vector(5, notFound));
  registry_->addDomain({"app#0", "ann"});
  EXPECT_EQ(listWithShortRetries().size(), 1u);
  EXPECT_EQ(registry_->domainListRequests(), 6u);
  EXPECT_EQ(log_.count("Provider not found: provider not found"), 5u);

  registry_->queueDomainListFailures(std::vector(40, notFound));
  const auto before = registry_->domainListRequests();
  EXPECT_THROW(listWithShortRetries(), platform::FileProviderError);
  EXPECT_EQ(registry_->domainListRequests() - before, 31u);
}

TEST_F(ServiceFileProviderDomainsTest, OtherErrorsFailAfterTheFirstRequest) {
  registry_->queueDomainListFailures({platform::FileProviderError(-1, "denied")});
  EXPECT_THROW(listWithShortRetries(), platform::FileProviderError);
  EXPECT_EQ(registry_->domainListRequests(), 1u);
  EXPECT_EQ(log_.count("Unexpected error getting domains: denied"), 1u);
}

TEST_F(ServiceFileProviderDomainsTest, FindComparesTheNameExactly) {
  const std::vector<platform::FileProviderDomain> listed = {{"App#0", "a"}, {"app#0", "b"}};
  Domain domain;
  domain.set_name("app#0");
  EXPECT_EQ(Service::findFileProviderDomain(listed, domain)->displayName, "b");
  domain.set_name("APP#0");
  EXPECT_FALSE(Service::findFileProviderDomain(listed, domain).has_value());
}

}  // namespace
}  // namespace vx
