#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SettingsError.h"
#include "Platform/DomainModelError.h"

namespace vx {

namespace {

Domain::DomainState stateOf(const platform::DbDomain& record,
                            const std::vector<platform::FileProviderDomain>& fileProviderDomains) {
  for (const auto& fileProviderDomain : fileProviderDomains) {
    if (fileProviderDomain.identifier == record.name) {
      return Domain::MOUNTED;
    }
  }
  return record.isNew ? Domain::NEW : Domain::LOGIN;
}

}  // namespace

platform::DbDomain Service::getDbDomain(const std::string& domainId,
                                        platform::DomainModelContext& context) {
  auto record = context.domain(domainRowId(domainId));
  if (!record) {
    throw missingDomainRecord(domainId);
  }
  return *record;
}

std::int64_t Service::domainRowId(const std::string& domainId) {
  const auto objectID = persistentContainer()->managedObjectID(domainId);
  if (!objectID || objectID->entity != platform::DomainModel::domainEntity) {
    throw SettingsError("Cannot unwrap domain object id");
  }
  return objectID->rowId;
}

platform::DomainModelError Service::missingDomainRecord(const std::string& domainId) {
  return platform::DomainModelError("The domain record " + domainId +
                                    " does not exist in the store");
}

std::string Service::domainId(const platform::DbDomain& record) {
  return persistentContainer()->uriRepresentation(platform::DomainModel::domainEntity,
                                                  record.rowId);
}

boost::asio::awaitable<Domains> Service::getDomains(bool withNew, bool includeUnmounted) {
  auto listing = getFileProviderDomainsRetry();
  const auto fileProviderDomains = co_await std::move(listing);
  auto fetchAll = [](platform::DomainModelContext& context) {
    return context.fetchDomains();
  };
  auto fetch = persistentContainer()->perform(fetchAll);
  const auto records = co_await std::move(fetch);
  Domains domains;
  for (const auto& record : records) {
    if (!withNew && record.isNew) {
      continue;
    }
    const auto state = stateOf(record, fileProviderDomains);
    if (includeUnmounted || state == Domain::MOUNTED) {
      Domain* domain = domains.add_domains();
      domain->set_id(domainId(record));
      domain->set_name(record.name);
      domain->set_state(state);
      domain->set_created(record.created);
    }
  }
  co_return domains;
}

boost::asio::awaitable<Domain> Service::getDomain(std::string name) {
  auto listing = getFileProviderDomainsRetry();
  const auto fileProviderDomains = co_await std::move(listing);
  auto fetchNamed = [name](platform::DomainModelContext& context) {
    return context.fetchDomains(name);
  };
  auto fetch = persistentContainer()->perform(fetchNamed);
  const auto records = co_await std::move(fetch);
  if (records.empty()) {
    throw SettingsError("Domain not found");
  }
  Domain domain;
  domain.set_id(domainId(records.front()));
  domain.set_name(records.front().name);
  domain.set_state(stateOf(records.front(), fileProviderDomains));
  co_return domain;
}

}  // namespace vx
