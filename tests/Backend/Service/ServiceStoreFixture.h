#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/KeychainHelper.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx::testing {

// A fresh container with an empty local store and File Provider registry, the
// main queue running, and no settings key cached.
class ServiceStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/servicestore-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    container_ = pattern;
    ::setenv("CORVEXA_CONTAINER_DIR", container_.c_str(), 1);
    platform::MainQueue::startBackgroundThread();
    setTestMode(false);
    KeychainHelper::forgetCachedKeyForTesting();
    reopenStore();
    registry_ = platform::FileProviderDomainManager::open(
        container_ / platform::FileProviderDomainManager::registryFileName);
    setFileProviderDomainManager(registry_);
  }
  void TearDown() override {
    // A started domain applies its log level to the whole process.
    setMinimumLogSeverity(logSeverity_);
    setFileProviderDomainManager(nullptr);
    KeychainHelper::forgetCachedKeyForTesting();
    setTestMode(false);
    std::filesystem::remove_all(container_);
  }

  // As at the start of a new process.
  void reopenStore() { loadPersistentContainer(storeFile()); }
  std::filesystem::path storeFile() const {
    return container_ / platform::DomainModel::storeFileName;
  }

  template <class T>
  static T run(boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(platform::poolExecutor(), std::move(task), boost::asio::use_future)
        .get();
  }

  template <class F>
  static auto step(F body) {
    return run(persistentContainer()->perform(std::move(body)));
  }

  // A domain record as AddDomain leaves it: new, not yet started.
  Domain addDomain(const std::string& name, bool isNew = true, double created = 1.5) {
    const auto record = step([&](platform::DomainModelContext& context) {
      auto inserted = context.insertDomain(name, created);
      if (!isNew) {
        context.setDomainNew(inserted.rowId, false);
      }
      context.save();
      return inserted;
    });
    Domain domain;
    domain.set_id(Service::domainId(record));
    domain.set_name(name);
    return domain;
  }

  // The failure's text, or "no failure".
  static std::string failureText(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no failure";
  }

  static Setting setting(Setting::SettingKey key, const std::string& value) {
    Setting made;
    made.set_key(key);
    made.set_value(value);
    return made;
  }

  std::filesystem::path container_;
  std::shared_ptr<platform::FileProviderDomainManager> registry_;
  LogLinesCapture log_;
  const LogLevel logSeverity_ = minimumLogSeverity();
};

}  // namespace vx::testing
