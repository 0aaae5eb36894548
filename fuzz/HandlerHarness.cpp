#include "fuzz/HandlerHarness.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_message_reflection.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <utility>

#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Service/BackgroundTimings.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Common/Utilities/KeychainHelper.h"
#include "Common/Utilities/Log.h"
#include "Platform/DomainModel.h"
#include "Platform/Executors.h"
#include "Platform/FileProviderDomainManager.h"
#include "stelvo.pb.h"
#include "stelvo_mac.pb.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx::fuzz {
namespace {

using namespace std::chrono_literals;

// A unary call that has not answered by then hangs: that is a finding.
constexpr auto unaryLimit = 5s;
// How long a stream is watched before its client goes away.
constexpr auto streamWatch = 20ms;

// They act on the local file system at whatever paths the caller names, which
// a local client of the same user may ask for; fed random paths they would
// copy, move and remove the machine's own files.
const std::set<std::string> unfuzzedMethods = {"MoveItemsBetweenDifferentStorages", "TouchFile"};

std::vector<HandlerHarness::Method> everyMethod() {
  // A schema file that declares only services has no symbol that anybody
  // calls: building its descriptors here links it in.
  google::protobuf::internal::AssignDescriptors(&descriptor_table_stelvo_2eproto);
  google::protobuf::internal::AssignDescriptors(&descriptor_table_stelvo_5fmac_2eproto);
  std::vector<HandlerHarness::Method> methods;
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const char* name : {"Stelvo", "StelvoMac"}) {
    const auto* service = pool->FindServiceByName(name);
    if (service == nullptr) std::abort();
    for (int i = 0; i < service->method_count(); ++i) {
      const auto* method = service->method(i);
      if (unfuzzedMethods.count(method->name()) != 0) continue;
      methods.push_back({"/" + service->full_name() + "/" + method->name(),
                         method->server_streaming() || method->client_streaming(),
                         method->input_type()});
    }
  }
  methods.push_back({"/Stelvo/NoSuchMethod", false});
  return methods;
}

}  // namespace

HandlerHarness& HandlerHarness::shared() {
  // The container goes at exit; the harness is never destroyed, as the
  // backend's own holders live as long as the process.
  static const test::TemporaryFolder container;
  static HandlerHarness* harness = new HandlerHarness(container.path());
  return *harness;
}

HandlerHarness::HandlerHarness(std::filesystem::path container)
    : container_(std::move(container)), methods_(everyMethod()) {
  ::setenv("CORVEXA_CONTAINER_DIR", container_.c_str(), 1);
  // Log lines are still formatted, but none is written anywhere; nor are the
  // schema library's complaints about the text fields that are no UTF-8,
  // which random requests are full of.
  setMinimumLogSeverity(LogLevel::error);
  google::protobuf::SetLogHandler(nullptr);
  shortenWaits();
  platform::MainQueue::startBackgroundThread();
  setTestMode(false);
  KeychainHelper::forgetCachedKeyForTesting();
  loadPersistentContainer(container_ / platform::DomainModel::storeFileName);
  setFileProviderDomainManager(platform::FileProviderDomainManager::open(
      container_ / platform::FileProviderDomainManager::registryFileName));
  // The extension's calls complete on the event loop the server start starts.
  ServerEventLoopGroup::start();
  extension_ = std::make_unique<testing::FakeRpcProviderServer>(container_ / "provider.sock");
  server_ = std::make_unique<test::BasicDispatchServer<StelvoServiceProvider>>();
  if (!server_->started()) std::abort();
  seedDomain();
}

void HandlerHarness::shortenWaits() {
  auto& handlers = handlerTimings();
  handlers.moveDestinationPollInterval = 1ms;
  handlers.moveDestinationWaitLimit = 5ms;
  handlers.mountRetryDelay = 1ms;
  handlers.lockSessionTimeoutSeconds = 0.2;
  handlers.exitReplyWait = 1ms;
  handlers.exitPause = 0ms;
  handlers.endProcess = [](int) {
  };
  handlers.startBackgroundWork = [](const Domain&) {
  };

  auto& login = loginTimings();
  login.userAnswerWaitStepMs = 1;
  login.userAnswerWaitLimit = 5ms;
  login.ssoCookiePollInterval = 1ms;
  login.ssoCookieWaitSeconds = 0;
  login.connectorBackOff = [](std::uint64_t) -> boost::asio::awaitable<void> {
    co_return;
  };

  auto& background = backgroundTimings();
  background.webSocketSilence = 5ms;
  background.webSocketPingWait = 5ms;
  background.rmcPollInterval = 5ms;
  background.startupStatusRetry = 1ms;
}

void HandlerHarness::seedDomain() {
  grpc::Status status = server_->callPath("/Stelvo/AddDomain", EmptyParams(), &domain_);
  if (!status.ok()) std::abort();
  SetSettingsParams settings;
  *settings.mutable_domain() = domain_;
  // Nothing listens on port 1 of the loopback: every request is refused at once.
  const std::pair<Setting::SettingKey, std::string> values[] = {
      {Setting::PROFILENAME, "alice"},
      {Setting::SERVERURL, "https://127.0.0.1:1"},
      {Setting::PASSWORD, "pw-1"},
      {Setting::SOCKET, extension_->socketPath().string()}};
  for (const auto& [key, value] : values) {
    Setting* setting = settings.add_settings();
    setting->set_key(key);
    setting->set_value(value);
  }
  EmptyResult reply;
  status = server_->callPath("/Stelvo/SetSettings", settings, &reply);
  if (!status.ok()) std::abort();
}

std::string HandlerHarness::withStoredDomain(const Method& method,
                                             std::string_view requestBytes) const {
  const std::string asGiven(requestBytes);
  if (method.request == nullptr) return asGiven;
  const auto* field = method.request->FindFieldByName("domain");
  if (field == nullptr || field->message_type() != Domain::descriptor()) return asGiven;
  std::unique_ptr<google::protobuf::Message> request(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(method.request)->New());
  if (!request->ParseFromString(asGiven)) return asGiven;
  request->GetReflection()->MutableMessage(request.get(), field)->CopyFrom(domain_);
  return request->SerializeAsString();
}

void HandlerHarness::call(const Method& method, std::string_view requestBytes) {
  extension_->forgetCalls();
  grpc::GenericStub stub(server_->channel());
  grpc::ClientContext context;
  const auto limit = method.streams
                         ? std::chrono::duration_cast<std::chrono::milliseconds>(streamWatch)
                         : std::chrono::duration_cast<std::chrono::milliseconds>(unaryLimit);
  context.set_deadline(std::chrono::system_clock::now() + limit);
  grpc::Slice slice(requestBytes.data(), requestBytes.size());
  grpc::ByteBuffer request(&slice, 1);
  grpc::ByteBuffer reply;
  std::promise<grpc::Status> done;
  const auto started = std::chrono::steady_clock::now();
  stub.UnaryCall(&context, method.path, grpc::StubOptions(), &request, &reply,
                 [&done](grpc::Status status) { done.set_value(std::move(status)); });
  const grpc::Status status = done.get_future().get();
  // A handler may hand on the code that the extension answered with; only the
  // limit having passed means that the handler did not answer.
  const bool limitPassed = std::chrono::steady_clock::now() - started >= limit;
  if (!method.streams && status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED &&
      limitPassed) {
    std::fprintf(stderr, "%s did not answer within %lld s\n", method.path.c_str(),
                 static_cast<long long>(unaryLimit.count()));
    std::abort();
  }
}

}  // namespace vx::fuzz
