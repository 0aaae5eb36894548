#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "Backend/Service/DomainNameKey.h"
#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/PasswordRetryInformation.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceTaskQueues.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

// The slots taken of one queue, given back when it goes, also on failure.
class HeldSlots {
 public:
  explicit HeldSlots(std::shared_ptr<LimitedTaskQueue> queue) : queue_(std::move(queue)) {}
  ~HeldSlots() {
    for (; held_ > 0; --held_) queue_->release();
  }
  HeldSlots(const HeldSlots&) = delete;
  HeldSlots& operator=(const HeldSlots&) = delete;

  boost::asio::awaitable<void> takeAll() {
    while (held_ < queue_->queueLimit()) {
      auto take = queue_->addToQueue();
      co_await std::move(take);
      ++held_;
    }
  }

 private:
  std::shared_ptr<LimitedTaskQueue> queue_;
  std::int64_t held_ = 0;
};

// While the File Provider domain goes, no other operation of the domain runs. The removal
// holds the domain's mount gate, so no second removal takes part of the slots meanwhile
// and waits for ever with this one.
boost::asio::awaitable<void> removeHoldingAllSlots(Domain domain,
                                                   platform::FileProviderDomain fileProviderDomain,
                                                   std::int64_t removalMode) {
  HeldSlots slots(domainTaskQueues().queue(domain.id()));
  auto take = slots.takeAll();
  co_await std::move(take);
  auto removal = Service::removeFileProviderDomain(std::move(fileProviderDomain), removalMode,
                                                   std::move(domain));
  co_await std::move(removal);
}

// The keys that AddDomain makes: a decimal counter, in test mode behind the
// slot number and "-".
bool isDomainCounter(const std::string& key) {
  const auto isNumber = [](std::string_view digits) {
    return !digits.empty() &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto dash = key.find('-');
  if (dash == std::string::npos) return isNumber(key);
  return isNumber(std::string_view(key).substr(0, dash)) &&
         isNumber(std::string_view(key).substr(dash + 1));
}

// The key naming the domain's files in the container, none for a name without
// one. The name comes from the caller: any other key than AddDomain's would
// name another entry of the container, its store, key or logs, or one outside
// it, and is refused.
std::optional<std::string> domainFileKey(const Domain& domain) {
  auto key = domainNameKey(domain.name());
  if (key && !isDomainCounter(*key)) {
    std::string shown;
    for (const char c : domain.name()) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw SettingsError("The key of the domain name " + shown + " is not a domain counter");
  }
  return key;
}

// Removes what is at the path; a link goes itself, its target stays. Nothing
// there is no failure.
void removeIfPresent(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (error) throw std::filesystem::filesystem_error("Cannot remove", path, error);
  std::filesystem::remove_all(path);
}

// The File Provider domain and the files of a name are those of the record that
// holds the name. A caller's Domain may pair its id with a name that another
// record holds now: the poller of a removed domain goes on with the Domain it was
// started with, and AddDomain hands a freed name out again.
boost::asio::awaitable<void> refuseNameOfAnotherRecord(const Domain& domain) {
  auto fetchNamed = [name = domain.name()](platform::DomainModelContext& context) {
    return context.fetchDomains(name);
  };
  auto fetch = persistentContainer()->perform(std::move(fetchNamed));
  const auto records = co_await std::move(fetch);
  if (records.empty()) co_return;
  std::optional<std::int64_t> rowId;
  try {
    rowId = Service::domainRowId(domain.id());
  } catch (const SettingsError&) {
  }
  for (const auto& record : records) {
    if (!rowId || record.rowId != *rowId) {
      throw SettingsError("The domain name " + domain.name() + " belongs to another domain record");
    }
  }
}

// Everything of the removal after the password waiter, under the domain's mount gate.
boost::asio::awaitable<void> removeDomainGated(Domain domain, std::int64_t removalMode) {
  auto listing = Service::getFileProviderDomainsRetry();
  const auto fileProviderDomains = co_await std::move(listing);
  if (const auto fileProviderDomain =
          Service::findFileProviderDomain(fileProviderDomains, domain)) {
    logInfo("Deleting AFP domain " + domain.name() + "...");
    auto removal = removeHoldingAllSlots(domain, *fileProviderDomain, removalMode);
    co_await std::move(removal);
  }
  Service::deleteDomainDatabaseFiles(domain);
  auto deleteRecord = [id = domain.id()](platform::DomainModelContext& context) {
    Service::deleteDomainRecord(id, context);
  };
  auto step = persistentContainer()->perform(std::move(deleteRecord));
  co_await std::move(step);
  OverrideSettingsHolder::shared().removeOverrideSettings(domain.id());
  domainsWaiters()->notifyAll();
}

}  // namespace

boost::asio::awaitable<void> Service::performDomainRemoval(Domain domain, std::int64_t removalMode,
                                                           bool /*domainManagersRemoval*/) {
  domainFileKey(domain);
  auto ownName = refuseNameOfAnotherRecord(domain);
  co_await std::move(ownName);
  PasswordRetryInformation::shared().waiter(domain.id())->notifyAll();
  const auto gate = mountGates().queue(domain.id());
  auto removal = gate->run([&] { return removeDomainGated(domain, removalMode); });
  co_await std::move(removal);
}

void Service::deleteDomainDatabaseFiles(const Domain& domain) {
  const auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw SettingsError("No AppDir");
  }
  const auto key = domainFileKey(domain);
  if (!key) return;
  for (const char* suffix : {".db", ".db-wal", ".db-shm", ""}) {
    removeIfPresent(*container / (*key + suffix));
  }
}

void Service::deleteLogFolders() {
  const auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw SettingsError("No AppDid");
  }
  const auto logs = *container / "Logs";
  for (const char* folder : {"Vaultrix", "Provider", "Info"}) {
    removeIfPresent(logs / folder);
  }
}

}  // namespace vx
