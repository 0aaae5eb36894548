#include <boost/asio/awaitable.hpp>
#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/Pending2FAStore.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Errors/PlainRendering.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Server/Http/HTTPCookie.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "Common/Server/Http/ProxyInfo.h"
#include "Common/Server/Model/ServerInfo.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/CallTimeTracker.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

boost::asio::awaitable<ReauthenticateResult> reauthenticateBody(ReauthenticateParams request) {
  const Domain& domain = request.domain();
  logDebug("reauthenticate: Logging into domain " + domain.name());
  auto login = Service::loginDomainQueued(domain, request.cookiegeneration(), false);
  const LoginOutcome outcome = co_await std::move(login);
  if (outcome.notifyUi) {
    auto notice = Service::sendLoginDoneEvent(domain, outcome.status, outcome.message);
    co_await std::move(notice);
  }
  ReauthenticateResult reply;
  reply.set_status(outcome.status);
  reply.set_message("");
  co_return reply;
}

// The scheme of a URL text ("https" of "https://host"); none without one.
std::optional<std::string> schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < colon; ++at) {
    const auto c = static_cast<unsigned char>(url[at]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  return url.substr(0, colon);
}

// What a URL parser accepts: a non-empty text without spaces or controls.
bool parsesAsURL(const std::string& url) {
  if (url.empty()) {
    return false;
  }
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) {
      return false;
    }
  }
  return true;
}

std::vector<HTTPCookie> cookiesOf(const std::map<std::string, std::string>& headers,
                                  const std::string& url) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& [key, value] : headers) {
    for (auto& one : HTTPCookie::splitFoldedSetCookie(value)) {
      lines.emplace_back(key, std::move(one));
    }
  }
  return HTTPCookie::cookiesFromHeaders(lines, url);
}

boost::asio::awaitable<SetCookiesFromHTTPHeadersResult> setCookiesBody(
    SetCookiesFromHTTPHeadersParams request) {
  const Domain& domain = request.domain();
  // The later header of a key replaces the earlier one.
  std::map<std::string, std::string> headers;
  for (const auto& header : request.headers()) {
    headers[header.key()] = header.value();
  }
  const std::string& url = request.url();
  if (!parsesAsURL(url)) {
    throw HandlerError("Cannot create URL object");
  }
  auto cookies = cookiesOf(headers, url);
  if (const auto scheme = schemeOf(url); cookies.empty() && scheme) {
    const std::string secureURL = "https" + url.substr(scheme->size());
    if (!parsesAsURL(secureURL)) {
      throw HandlerError("Cannot create new URL object");
    }
    cookies = cookiesOf(headers, secureURL);
  }
  auto read = Service::getSettingValues(domain, true);
  const auto settings = co_await std::move(read);
  std::int64_t generation = 0;
  if (const auto stored = settings.find(Setting::COOKIES); stored != settings.end()) {
    generation = MemoryCookieStorage(stored->second).cookieGeneration();
  }
  // Only a newer generation ends a login's wait for new cookies: one that
  // cannot be raised is refused, never wrapped round to the lowest.
  if (generation == std::numeric_limits<std::int64_t>::max()) {
    throw HandlerError("The cookie generation cannot be raised");
  }
  MemoryCookieStorage jar;
  for (const auto& cookie : cookies) {
    jar.setCookie(cookie);
  }
  jar.setCookieGeneration(generation + 1);
  Setting setting;
  setting.set_key(Setting::COOKIES);
  setting.set_value(jar.jsonString());
  std::vector<Setting> toSave{std::move(setting)};
  auto save = Service::saveSettings(domain, std::move(toSave));
  co_await std::move(save);
  co_return SetCookiesFromHTTPHeadersResult();
}

void requireDomainSpecified(const ResetServerLatencyParams& request) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
}

boost::asio::awaitable<EmptyResult> resetServerLatencyBody(ResetServerLatencyParams request) {
  auto find = CallTimeTracker::tracker(request.domain().id());
  const auto tracker = co_await std::move(find);
  CallTimeTracker::Values values;
  values.lastCallTimeAvgNanoseconds = request.calltimeavgnanoseconds();
  values.callTimeAvgNanoseconds = request.calltimeavgnanoseconds();
  values.callTimeStddev = request.calltimestddev();
  tracker->setValues(values);
  tracker->storeToSettings();
  co_return EmptyResult();
}

boost::asio::awaitable<GetAuthInfoResult> getAuthInfoBody(GetAuthInfoParams request) {
  logInfo("getAuthInfo: Getting authentication info from server");
  if (request.serverurl().empty()) {
    throw HandlerError("Server URL is empty");
  }
  ServerInfo serverInfo;
  serverInfo.url = request.serverurl();
  ProxyInfo proxyInfo;
  proxyInfo.url.clear();
  auto connector = std::make_shared<VaultrixREST>(serverInfo, false, proxyInfo, 3);
  auto ask = connector->getAuthInfo();
  const auto info = co_await std::move(ask);
  GetAuthInfoResult reply;
  reply.set_isssoenforced(info.ssodirectonly);
  co_return reply;
}

Select2FAMethodResult select2FAResult(StartResults status, std::string message) {
  Select2FAMethodResult result;
  result.set_status(status);
  result.set_message(std::move(message));
  return result;
}

boost::asio::awaitable<Select2FAMethodResult> select2FAMethodBody(Select2FAMethodParams request) {
  const Domain& domain = request.domain();
  auto& store = Pending2FAStore::shared();
  const auto token = store.token(domain.id());
  if (!token || token->empty()) {
    logWarning("select2FAMethod: no active 2FA challenge for domain " + domain.id());
    co_return select2FAResult(GENERIC_LOGIN_ERROR, "No active 2FA challenge");
  }
  std::exception_ptr failure;
  std::optional<std::string> networkIssue;
  std::string newToken;
  try {
    auto read = Service::getSettingValues(domain, true);
    auto settings = co_await std::move(read);
    auto connect = Service::getConnector(domain, std::move(settings), false, 3, false);
    const auto connector = co_await std::move(connect);
    auto select = connector->select2FAMethod(*token, request.method());
    newToken = co_await std::move(select);
  } catch (const ServerError& error) {
    if (error.is(ServerError::Case::NetworkIssue)) networkIssue = error.desc();
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The issue's own text; any other error as a failed call would describe it.
    if (networkIssue) co_return select2FAResult(SERVER_UNREACHABLE, *networkIssue);
    logError("select2FAMethod failed: " + errorDescription(failure));
    co_return select2FAResult(TWO_FA_CHALLENGE_FAILURE, plainRendering(failure));
  }
  store.setToken(newToken, domain.id());
  co_return select2FAResult(OK, "");
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::Reauthenticate(
    grpc::CallbackServerContext* context, const ReauthenticateParams* request,
    ReauthenticateResult* reply) {
  return startCheckedUnaryTask(context, request, reply, requireDomainSet<ReauthenticateParams>,
                               FailureLine{}, reauthenticateBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetCookiesFromHTTPHeaders(
    grpc::CallbackServerContext* context, const SetCookiesFromHTTPHeadersParams* request,
    SetCookiesFromHTTPHeadersResult* reply) {
  return startCheckedUnaryTask(context, request, reply,
                               requireDomainSet<SetCookiesFromHTTPHeadersParams>, FailureLine{},
                               setCookiesBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::ResetServerLatency(
    grpc::CallbackServerContext* context, const ResetServerLatencyParams* request,
    EmptyResult* reply) {
  return startCheckedUnaryTask(context, request, reply, requireDomainSpecified,
                               FailureLine{"resetServerLatency failed: ", LogLevel::warning},
                               resetServerLatencyBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetAuthInfo(grpc::CallbackServerContext* context,
                                                             const GetAuthInfoParams* request,
                                                             GetAuthInfoResult* reply) {
  return startUnaryTask(context, request, reply, getAuthInfoBody,
                        FailureLine{"getAuthInfo failed: "});
}

grpc::ServerUnaryReactor* StelvoServiceProvider::Select2FAMethod(
    grpc::CallbackServerContext* context, const Select2FAMethodParams* request,
    Select2FAMethodResult* reply) {
  return startUnaryTask(context, request, reply, select2FAMethodBody);
}

}  // namespace vx
