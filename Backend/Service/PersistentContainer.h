#pragma once

#include <filesystem>
#include <memory>

#include "Platform/DomainModel.h"

namespace vx {

// The process-wide local store "DomainModel", loaded once at start-up before
// any handler runs; every store step of the service goes through it.
// Fails with SettingsError "The local store is not loaded" before the load.
std::shared_ptr<platform::DomainModel> persistentContainer();

// Loads "DomainModel.sqlite" from the application-group container ("No AppDir"
// without one), creating it when missing. A store that cannot be loaded fails
// with the store's error (its description is the fatal message) and is left as
// it was. A later load replaces the store (a restart, in tests).
void loadPersistentContainer();
void loadPersistentContainer(const std::filesystem::path& storeFile);

}  // namespace vx
