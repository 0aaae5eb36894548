#pragma once

#include <stdlib.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// The plain keys of `settingsOfOneDomain`: none sealed, none computed on read.
constexpr int plainSettingKeyCount = 16;
inline Setting::SettingKey plainSettingKey(int n) {
  return static_cast<Setting::SettingKey>(40 + n % plainSettingKeyCount);
}

// The keys of `settingsOfOneDomain` that are stored sealed outside test mode.
inline const std::vector<Setting::SettingKey>& sealedSettingKeys() {
  static const std::vector<Setting::SettingKey> keys{Setting::PASSWORD, Setting::COOKIES,
                                                     Setting::DEVAUTHCODE, Setting::PROXY_PASSWORD};
  return keys;
}

// The settings of one domain that the settings benchmarks read: 20 keys, four
// of them sealed.
inline std::vector<Setting> settingsOfOneDomain() {
  std::vector<Setting> settings;
  for (int n = 0; n < plainSettingKeyCount; ++n) {
    settings.push_back(plainSetting(plainSettingKey(n), "value-" + std::to_string(n)));
  }
  for (const auto key : sealedSettingKeys()) {
    settings.push_back(plainSetting(key, "secret-" + std::to_string(key)));
  }
  return settings;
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
