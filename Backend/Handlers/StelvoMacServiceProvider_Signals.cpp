#include <boost/asio/awaitable.hpp>
#include <string>
#include <utility>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Handlers/UnaryReplies.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/DomainRuntimeIds.h"
#include "Backend/Service/ESClientStatusHolder.h"
#include "Backend/Service/RefreshDirWatchers.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SingleUiEventBuilder.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

boost::asio::awaitable<EmptyResult> signalDirRefreshedBody(SignalDirRefreshedParams request) {
  // A request without a domain reaches the watchers registered without one.
  RefreshDirWatchers::shared().deliver(request.domain().id(), request.dir());
  co_return EmptyResult();
}

boost::asio::awaitable<EmptyResult> setESClientStatusBody(SetESClientStatusParams request) {
  ESClientStatusHolder::shared().setStatus(request.status());
  co_return EmptyResult();
}

boost::asio::awaitable<EmptyResult> setRuntimeIdBody(SetRuntimeIdParams request) {
  DomainRuntimeIds::shared().setRuntimeId(request.domain().id(), request.runtimeid());
  co_return EmptyResult();
}

void requireSignInDomain(const NotifySignInActionParams& request) {
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
}

boost::asio::awaitable<EmptyResult> notifySignInActionBody(NotifySignInActionParams request) {
  Domain domain = request.domain();
  // An id is taken as sent; only a request naming its domain by name alone
  // needs the stored record.
  if (domain.id().empty()) {
    auto lookup = Service::getDomain(domain.name());
    const Domain stored = co_await std::move(lookup);
    domain.set_id(stored.id());
  }
  const auto domains = singleUiEvent::Domains::one(std::move(domain));
  auto event = singleUiEvent::make(SingleUiEvent::SIGN_IN_CLICKED, domains);
  auto queue = Service::addEvent(std::move(event));
  co_await std::move(queue);
  logInfo("notifySignInAction: Sent .signInClicked event");
  co_return EmptyResult();
}

}  // namespace

grpc::ServerUnaryReactor* StelvoMacServiceProvider::TestMacOnlyCall(
    grpc::CallbackServerContext* context, const TestMacParams* request, TestMacResult* reply) {
  reply->set_itisverycool(request->isitcool());
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoMacServiceProvider::SignalDirRefreshed(
    grpc::CallbackServerContext* context, const SignalDirRefreshedParams* request,
    EmptyResult* reply) {
  return startUnaryTask(context, request, reply, signalDirRefreshedBody);
}

grpc::ServerUnaryReactor* StelvoMacServiceProvider::SetESClientStatus(
    grpc::CallbackServerContext* context, const SetESClientStatusParams* request,
    EmptyResult* reply) {
  return startUnaryTask(context, request, reply, setESClientStatusBody);
}

grpc::ServerUnaryReactor* StelvoMacServiceProvider::SetRuntimeId(
    grpc::CallbackServerContext* context, const SetRuntimeIdParams* request, EmptyResult* reply) {
  return startUnaryTask(context, request, reply, setRuntimeIdBody);
}

grpc::ServerUnaryReactor* StelvoMacServiceProvider::NotifySignInAction(
    grpc::CallbackServerContext* context, const NotifySignInActionParams* request,
    EmptyResult* reply) {
  const FailureLine line{"notifySignInAction failed: ", LogLevel::warning};
  return startCheckedUnaryTask(context, request, reply, requireSignInDomain, line,
                               notifySignInActionBody, line);
}

}  // namespace vx
