/*
 * Covers the domain records of the local store: how they are listed, found by name or id, and kept
 * when the store is opened again. A domain's state is not read from its record alone but worked
 * out from the record's new flag and the File Provider registry, so the tests fill both. The last
 * two tests load a damaged and a missing store file.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "Backend/Service/SettingsError.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

class ServiceStoreTest : public testing::ServiceStoreFixture {
 protected:
  // Joins name and state, as in app#3:MOUNTED, so one comparison checks the filter, the order and
  // the states.
  std::vector<std::string> namesOf(const Domains& domains) {
    std::vector<std::string> names;
    for (const auto& domain : domains.domains()) {
      names.push_back(domain.name() + ":" + Domain::DomainState_Name(domain.state()));
    }
    return names;
  }
};

TEST_F(ServiceStoreTest, DomainListFiltersByNewAndMountedState) {
  addDomain("app#0", /*isNew=*/true);
  addDomain("app#1", /*isNew=*/false);
  addDomain("app#2", /*isNew=*/true);
  addDomain("app#3", /*isNew=*/false);
  registry_->addDomain({"app#2", "new but mounted"});
  registry_->addDomain({"app#3", "mounted"});
  // Differs from app#1 only in case. Names are compared exactly, so app#1 stays unmounted and is
  // listed as LOGIN.
  registry_->addDomain({"APP#1", "differs in case only"});
  const struct {
    // The two flags filter independently. Being mounted does not get a new domain past withNew:
    // app#2 is left out without it, though its state reads MOUNTED.
    bool withNew;
    bool includeUnmounted;
    std::vector<std::string> expected;
  } cases[] = {
      {false, false, {"app#3:MOUNTED"}},
      {false, true, {"app#1:LOGIN", "app#3:MOUNTED"}},
      {true, false, {"app#2:MOUNTED", "app#3:MOUNTED"}},
      {true, true, {"app#0:NEW", "app#1:LOGIN", "app#2:MOUNTED", "app#3:MOUNTED"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesOf(run(Service::getDomains(c.withNew, c.includeUnmounted))), c.expected)
        << c.withNew << c.includeUnmounted;
  }
  const auto all = run(Service::getDomains(true, true));
  EXPECT_DOUBLE_EQ(all.domains(0).created(), 1.5);
}

TEST_F(ServiceStoreTest, DomainsAndTheirIdsSurviveARestart) {
  const Domain added = addDomain("app#0", false, 42.0);
  // Loads the same file again, so the records and the ids built from them have to come from disk.
  reopenStore();
  const auto domains = run(Service::getDomains(true, true));
  ASSERT_EQ(domains.domains_size(), 1);
  EXPECT_EQ(domains.domains(0).id(), added.id());
  EXPECT_EQ(domains.domains(0).name(), "app#0");
  EXPECT_DOUBLE_EQ(domains.domains(0).created(), 42.0);
}

TEST_F(ServiceStoreTest, DomainByNameAnswersItsStateWithCreatedZero) {
  const Domain added = addDomain("app#0", false, 42.0);
  registry_->addDomain({"app#0", "ann"});
  const auto found = run(Service::getDomain("app#0"));
  EXPECT_EQ(found.id(), added.id());
  EXPECT_EQ(found.state(), Domain::MOUNTED);
  // The record holds 42, but the lookup by name leaves the creation time at zero; the list is
  // where it can be read.
  EXPECT_EQ(found.created(), 0);
  EXPECT_EQ(failureText([&] { run(Service::getDomain("app#9")); }), "Domain not found");
}

TEST_F(ServiceStoreTest, IdsThatNameNoDomainRecordAreRefused) {
  const Domain added = addDomain("app#0");
  const std::string uuid = persistentContainer()->storeUUID();
  // Apart from the plain strings, each id is nearly right: one names another store, one another
  // kind of record, and one has extra characters after a valid id.
  const std::string refused[] = {"", "plain text",
                                 "x-coredata://00000000-0000-4000-8000-000000000000/DbDomain/p1",
                                 "x-coredata://" + uuid + "/DbSetting/p1", added.id() + "0x"};
  for (const auto& id : refused) {
    EXPECT_EQ(failureText([&] {
                step([&](platform::DomainModelContext& context) {
                  return Service::getDbDomain(id, context);
                });
              }),
              "Cannot unwrap domain object id")
        << id;
  }
  step([&](platform::DomainModelContext& context) {
    EXPECT_EQ(Service::getDbDomain(added.id(), context).name, "app#0");
    // The id stays well formed after this, so it gets past the parsing and fails only when the
    // record is fetched. That is why its message must differ from the one above.
    context.deleteDomain(Service::getDbDomain(added.id(), context).rowId);
    context.save();
  });
  const auto deleted = failureText([&] {
    step([&](platform::DomainModelContext& context) {
      return Service::getDbDomain(added.id(), context);
    });
  });
  EXPECT_NE(deleted, "Cannot unwrap domain object id");
  EXPECT_NE(deleted, "no failure");
}

TEST_F(ServiceStoreTest, DamagedStoreFailsToLoadAndIsLeftAsItWas) {
  const auto file = container_ / "damaged" / platform::DomainModel::storeFileName;
  std::filesystem::create_directories(file.parent_path());
  const std::string garbage(4096, 'g');
  { std::ofstream(file, std::ios::binary) << garbage; }
  // SQLite's own message follows the path, so the text tells which file could not be opened.
  EXPECT_EQ(failureText([&] { loadPersistentContainer(file); }),
            file.string() + ": file is not a database");
  std::ifstream in(file, std::ios::binary);
  // The file is compared byte by byte, since a failed load must neither repair nor replace it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            garbage);
  // The store loaded before stays in use.
  EXPECT_EQ(persistentContainer()->storeFile(), storeFile());
}

TEST_F(ServiceStoreTest, MissingStoreIsCreatedInAPrivateContainer) {
  const auto fresh = container_ / "fresh" / "container";
  ::setenv("CORVEXA_CONTAINER_DIR", fresh.c_str(), 1);
  // Without an argument the store is looked for in the container named by the environment. Neither
  // of the two folders exists yet, so both have to be created.
  loadPersistentContainer();
  EXPECT_TRUE(std::filesystem::exists(fresh / platform::DomainModel::storeFileName));
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions: access for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(run(Service::getDomains(true, true)).domains().empty());
}

}  // namespace
}  // namespace vx
