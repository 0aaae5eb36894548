#include "Backend/Service/PersistentContainer.h"

#include <mutex>

#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/Constants.h"

namespace vx {

namespace {

std::mutex& containerLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::shared_ptr<platform::DomainModel>& loadedContainer() {
  static auto* container = new std::shared_ptr<platform::DomainModel>();
  return *container;
}

}  // namespace

std::shared_ptr<platform::DomainModel> persistentContainer() {
  std::lock_guard lock(containerLock());
  if (!loadedContainer()) {
    throw SettingsError("The local store is not loaded");
  }
  return loadedContainer();
}

void loadPersistentContainer() {
  const auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw SettingsError("No AppDir");
  }
  loadPersistentContainer(*container / platform::DomainModel::storeFileName);
}

void loadPersistentContainer(const std::filesystem::path& storeFile) {
  // Only test instances share a container; otherwise the single-instance lock
  // keeps every other backend off the store.
  auto model = platform::DomainModel::load(
      storeFile, isTestMode() ? platform::DomainModel::Writers::anyConnection
                              : platform::DomainModel::Writers::thisModel);
  Service::connectCallTimeTrackerSettings();
  std::lock_guard lock(containerLock());
  loadedContainer() = std::move(model);
}

}  // namespace vx
