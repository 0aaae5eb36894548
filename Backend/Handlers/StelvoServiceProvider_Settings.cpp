#include <boost/asio/awaitable.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

using SettingKey = Setting::SettingKey;

// What the client may set: never the marks of an override, a default or
// remote management.
Setting clientSetting(const Setting& sent) {
  Setting setting;
  setting.set_key(sent.key());
  setting.set_value(sent.value());
  setting.set_del(sent.del());
  setting.set_encrypted(sent.encrypted());
  return setting;
}

boost::asio::awaitable<EmptyResult> setSettingsBody(SetSettingsParams request) {
  const Domain& domain = request.domain();
  logInfo("Setting settings of domain id " + domain.id());
  auto read = Service::getSettingsByKey(domain, false);
  const auto current = co_await std::move(read);
  std::vector<Setting> settings;
  settings.reserve(static_cast<std::size_t>(request.settings_size()));
  for (const auto& sent : request.settings()) {
    settings.push_back(clientSetting(sent));
  }
  auto allowed = StelvoServiceProvider::filterAllowedSettings(settings, current);
  auto save = Service::saveSettings(domain, std::move(allowed));
  co_await std::move(save);
  co_return EmptyResult();
}

boost::asio::awaitable<EmptyResult> delSettingsBody(SetSettingsParams request) {
  const Domain& domain = request.domain();
  logInfo("Deleting settings of domain id " + domain.id());
  std::vector<SettingKey> keys;
  keys.reserve(static_cast<std::size_t>(request.settings_size()));
  for (const auto& setting : request.settings()) {
    keys.push_back(setting.key());
  }
  auto remove = Service::deleteSettings(domain, std::move(keys));
  co_await std::move(remove);
  co_return EmptyResult();
}

boost::asio::awaitable<Settings> getSettingsBody(GetSettingsParams request) {
  auto read = Service::getSettings(request.domain(), false);
  auto settings = co_await std::move(read);
  Settings reply;
  reply.mutable_settings()->Reserve(static_cast<int>(settings.size()));
  for (auto& setting : settings) {
    *reply.add_settings() = std::move(setting);
  }
  co_return reply;
}

Setting changedSetting(SettingKey key, const Service::SettingValEncAndOverrideInfo& info) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(info.value);
  setting.set_encrypted(info.encrypted);
  setting.set_overridden(info.overridden);
  return setting;
}

Setting deletedSetting(SettingKey key) {
  Setting setting;
  setting.set_key(key);
  setting.set_del(true);
  return setting;
}

// One pass of a settings stream: what changed since the values it last sent,
// then the keys that are gone; sent also when nothing changed.
class SettingsStreamPass {
 public:
  explicit SettingsStreamPass(Domain domain) : domain_(std::move(domain)) {}

  boost::asio::awaitable<void> operator()(StreamCall<Settings>& call) {
    auto read = Service::getSettingInfos(domain_, false);
    const auto infos = co_await std::move(read);
    Settings changes;
    for (const auto& [key, info] : infos) {
      const auto sent = sentValues_.find(key);
      if (sent != sentValues_.end() && sent->second == info.value) {
        continue;
      }
      *changes.add_settings() = changedSetting(key, info);
      sentValues_[key] = info.value;
    }
    for (auto sent = sentValues_.begin(); sent != sentValues_.end();) {
      if (infos.count(sent->first) != 0) {
        ++sent;
        continue;
      }
      *changes.add_settings() = deletedSetting(sent->first);
      sent = sentValues_.erase(sent);
    }
    call.send(std::move(changes), [](const std::exception_ptr& failure) {
      if (failure) {
        logErrorWithError("Error sending settings: ", failure);
      }
    });
  }

 private:
  Domain domain_;
  std::map<SettingKey, std::string> sentValues_;
};

boost::asio::awaitable<grpc::Status> getSettingsStreamBody(
    GetSettingsParams request, std::shared_ptr<StreamCall<Settings>> call) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
  auto waiters = settingsWaiters().acquireWaiters(request.domain().id());
  SettingsStreamPass pass(request.domain());
  auto loop = runGenerationLoop(std::move(call), std::move(waiters), std::move(pass),
                                "Error sending new settings");
  co_return co_await std::move(loop);
}

}  // namespace

std::vector<Setting> StelvoServiceProvider::filterAllowedSettings(
    const std::vector<Setting>& settings, const std::map<SettingKey, Setting>& current) {
  if (current.empty()) {
    return settings;
  }
  std::vector<Setting> allowed;
  for (const auto& setting : settings) {
    const auto existing = current.find(setting.key());
    if (existing == current.end() || !existing->second.overridden()) {
      allowed.push_back(setting);
      continue;
    }
    // Credentials never reach the log, not even refused ones.
    std::string line = "Disallowing setting of " + vx::Service::printedName(setting.key());
    if (!vx::Service::isEncryptedKey(setting.key())) {
      line += " to " + setting.value();
    }
    logWarning(line);
  }
  return allowed;
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetSettings(grpc::CallbackServerContext* context,
                                                             const SetSettingsParams* request,
                                                             EmptyResult* reply) {
  FailureLine refusal{"Setting setting failed: ", LogLevel::warning};
  FailureLine failure{"Setting settings of domain " + request->domain().id() + " failed: "};
  return startCheckedUnaryTask(context, request, reply, requireDomainSet<SetSettingsParams>,
                               std::move(refusal), setSettingsBody, std::move(failure));
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DelSettings(grpc::CallbackServerContext* context,
                                                             const SetSettingsParams* request,
                                                             EmptyResult* reply) {
  FailureLine refusal{"Deleting settings failed: ", LogLevel::warning};
  FailureLine failure{"Deleting settings of domain " + request->domain().id() + " failed: "};
  return startCheckedUnaryTask(context, request, reply, requireDomainSet<SetSettingsParams>,
                               std::move(refusal), delSettingsBody, std::move(failure));
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetSettings(grpc::CallbackServerContext* context,
                                                             const GetSettingsParams* request,
                                                             Settings* reply) {
  // The read waits for nothing (the local store's readers, the File Provider
  // domain list) and so answers on the dispatching thread.
  return startUnaryTaskInline(context, request, reply, getSettingsBody);
}

grpc::ServerWriteReactor<Settings>* StelvoServiceProvider::GetSettingsStream(
    grpc::CallbackServerContext* /*context*/, const GetSettingsParams* request) {
  return startStream<Settings>(request, getSettingsStreamBody);
}

}  // namespace vx
