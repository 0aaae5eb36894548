#pragma once

#include <stdlib.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Platform/DomainModel.h"
#include "Platform/Executors.h"
#include "Platform/FileProviderDomainManager.h"
#include "Platform/SystemLog.h"

namespace vx::bench {

// Keeps benchmark output free of the service's log lines.
class QuietLog : public platform::SystemLog {
 public:
  void write(platform::SystemLogType, std::string_view) override {}
};

// Runs a coroutine on the worker pool and waits for its result.
template <class T>
T runOnPool(boost::asio::awaitable<T> task) {
  return boost::asio::co_spawn(platform::poolExecutor(), std::move(task), boost::asio::use_future)
      .get();
}

inline Setting plainSetting(Setting::SettingKey key, std::string value) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(std::move(value));
  return setting;
}

struct OneDomainStore {
  std::filesystem::path container;
  Domain domain;
};

// A fresh container under /tmp (named after `prefix`) made the process's
// container, its store loaded with the main queue running, and one domain
// record "app#0" in it.
inline OneDomainStore openOneDomainStore(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  OneDomainStore store{pattern, {}};
  ::setenv("CORVEXA_CONTAINER_DIR", store.container.c_str(), 1);
  platform::MainQueue::startBackgroundThread();
  loadPersistentContainer(store.container / platform::DomainModel::storeFileName);
  setFileProviderDomainManager(platform::FileProviderDomainManager::open(
      store.container / platform::FileProviderDomainManager::registryFileName));
  auto insert = [](platform::DomainModelContext& context) {
    auto record = context.insertDomain("app#0", 0);
    context.save();
    return record;
  };
  const auto record = runOnPool(persistentContainer()->perform(insert));
  store.domain.set_id(Service::domainId(record));
  store.domain.set_name(record.name);
  return store;
}

}  // namespace vx::bench
