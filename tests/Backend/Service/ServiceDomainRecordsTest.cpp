/*
 * Tests the service's operations on stored domain records: reading and changing the new flag,
 * deleting a record, and rejecting ids that do not name one. Each operation runs inside a `step`,
 * which supplies the model context it needs. Reopening the store between a change and its check
 * makes the answer come from saved data and not from objects still in memory.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

class ServiceDomainRecordsTest : public testing::ServiceStoreFixture {
 protected:
  bool isNew(const Domain& domain) {
    return step([&](platform::DomainModelContext& context) {
      return Service::domainIsNew(domain.id(), context);
    });
  }
  void setNew(const Domain& domain, bool value) {
    step([&](platform::DomainModelContext& context) {
      Service::setDomainNew(domain.id(), context, value);
    });
  }
};

TEST_F(ServiceDomainRecordsTest, NewFlagIsSavedAndSurvivesAReopen) {
  const Domain domain = addDomain("app#0");
  // A domain that has just been added counts as new until the flag is cleared.
  EXPECT_TRUE(isNew(domain));
  setNew(domain, false);
  reopenStore();
  EXPECT_FALSE(isNew(domain));
  setNew(domain, true);
  reopenStore();
  EXPECT_TRUE(isNew(domain));
}

TEST_F(ServiceDomainRecordsTest, DeletedRecordLeavesTheListWithItsSettings) {
  const Domain gone = addDomain("app#0", false);
  const Domain kept = addDomain("app#1", false);
  run(Service::saveSettings(gone, {setting(Setting::SERVERURL, "https://vx.example")}));
  // The row id has to be read before the deletion, since afterwards the domain id no longer leads
  // to a record. It is used below to look for settings left behind.
  const auto rowId = step([&](platform::DomainModelContext& context) {
    const auto row = Service::getDbDomain(gone.id(), context).rowId;
    Service::deleteDomainRecord(gone.id(), context);
    return row;
  });
  reopenStore();
  const auto domains = run(Service::getDomains(true, true));
  ASSERT_EQ(domains.domains_size(), 1);
  EXPECT_EQ(domains.domains(0).id(), kept.id());
  // Asks by the old row id, because the list of domains alone would not reveal settings that had
  // outlived their record.
  const auto rows =
      step([&](platform::DomainModelContext& context) { return context.fetchSettings(rowId); });
  EXPECT_TRUE(rows.empty());
}

TEST_F(ServiceDomainRecordsTest, IdThatNamesNoDomainRecordFailsEveryOperation) {
  addDomain("app#0");
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> operations = {
      {"delete",
       [&](const std::string& id) {
         step([&](platform::DomainModelContext& context) {
           Service::deleteDomainRecord(id, context);
         });
       }},
      {"isNew",
       [&](const std::string& id) {
         step([&](platform::DomainModelContext& context) {
           return Service::domainIsNew(id, context);
         });
       }},
      {"setNew", [&](const std::string& id) {
         step([&](platform::DomainModelContext& context) {
           Service::setDomainNew(id, context, false);
         });
       }}};
  // A well-formed object id of this very store that names a setting instead of a domain. It must
  // fail with the same text as a string that is no object id at all.
  const std::string settingId =
      "x-coredata://" + persistentContainer()->storeUUID() + "/DbSetting/p1";
  for (const auto& [name, operation] : operations) {
    for (const std::string& id : {std::string("plain text"), settingId}) {
      EXPECT_EQ(failureText([&] { operation(id); }), "Cannot unwrap domain object id")
          << name << " " << id;
    }
  }
  // The delete and flag operations that failed have left the one existing domain in place.
  EXPECT_EQ(run(Service::getDomains(true, true)).domains_size(), 1);
}

}  // namespace
}  // namespace vx
