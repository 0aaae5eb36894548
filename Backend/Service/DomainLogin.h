#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Backend/Service/LoginOutcome.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Server/VaultrixREST.h"
#include "stelvo_domains.pb.h"

namespace vx {

// One run of a domain login: its working settings, the connector in use and
// the two-factor phase live for this run only. Run it once.
class DomainLogin {
 public:
  DomainLogin(Domain domain, std::optional<std::int64_t> cookieGeneration, bool fromDomainInit);

  boost::asio::awaitable<LoginOutcome> run();

 private:
  using Settings = std::map<Setting::SettingKey, std::string>;

  // The stored jar decides whether the session was renewed after the
  // caller's failure, and the generation of the next jar.
  std::optional<LoginOutcome> readStoredJar(const Settings& settings);
  boost::asio::awaitable<std::optional<LoginOutcome>> throttledPassword(Settings settings);
  // Builds the connector in use from the working settings, with the hook that
  // turns a session error inside the login into a failure of the step.
  boost::asio::awaitable<void> useNewConnector(bool registerRMC);

  boost::asio::awaitable<LoginOutcome> sessionCheck();
  boost::asio::awaitable<LoginOutcome> loginByType();
  boost::asio::awaitable<LoginOutcome> login();
  boost::asio::awaitable<LoginOutcome> deviceCode();
  boost::asio::awaitable<LoginOutcome> singleSignOnRenewal();
  boost::asio::awaitable<LoginOutcome> firstTimeTwoFactorSetup(ServerError challenge);
  boost::asio::awaitable<LoginOutcome> twoFactorCode(ServerError challenge);
  void signalResolvedErrors();
  boost::asio::awaitable<LoginOutcome> storeSession();
  // Status and compatibility check after the session is in place.
  boost::asio::awaitable<LoginOutcome> checkedServer(std::string cookies);
  boost::asio::awaitable<LoginOutcome> failed(std::exception_ptr failure);

  Setting::LoginType loginType() const { return connector_->serverI.loginType; }

  const Domain domain_;
  const std::optional<std::int64_t> cookieGeneration_;
  const bool fromDomainInit_;
  Settings settings_;
  bool jarStored_ = false;
  std::int64_t nextGeneration_ = 0;
  std::shared_ptr<VaultrixREST> connector_;
  bool twoFactorPhase_ = false;
};

}  // namespace vx
