/*
 * Looks up, flags and deletes one domain's database record in a model context that the caller
 * supplies. The id is resolved through getDbDomain first, and the two writing methods save the
 * context before they return.
 */
#include "Backend/Service/Service.h"

namespace vx {

void Service::deleteDomainRecord(const std::string& id, platform::DomainModelContext& context) {
  const auto record = getDbDomain(id, context);
  context.deleteDomain(record.rowId);
  context.save();
}

bool Service::domainIsNew(const std::string& id, platform::DomainModelContext& context) {
  return getDbDomain(id, context).isNew;
}

void Service::setDomainNew(const std::string& id, platform::DomainModelContext& context,
                           bool isNew) {
  const auto record = getDbDomain(id, context);
  context.setDomainNew(record.rowId, isNew);
  context.save();
}

}  // namespace vx
