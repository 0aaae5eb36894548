#include <boost/asio/awaitable.hpp>
#include <utility>

#include "Backend/Extension/ConnectToProvider.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

void requirePathAndDomain(const FileInfoMacParams& request) {
  if (request.path().empty()) {
    throw HandlerError("Path not specified");
  }
  if (!request.has_domain()) {
    throw HandlerError("Domain not specified");
  }
}

boost::asio::awaitable<FileInfoMacResult> fileInfoMacBody(FileInfoMacParams request) {
  // The caller knows the domain by name; its id is not trusted.
  auto lookup = Service::getDomain(request.domain().name());
  const Domain domain = co_await std::move(lookup);
  auto connect = connectToProvider(domain);
  const auto client = co_await std::move(connect);
  ProviderFileInfoParams params;
  params.set_path(request.path());
  auto ask = client->fileInfo(std::move(params));
  const ProviderFileInfoResult info = co_await std::move(ask);
  client->close();
  FileInfoMacResult reply;
  reply.set_directlink(info.directlinksset());
  reply.set_isdatasyncable(info.datasyncable());
  co_return reply;
}

}  // namespace

grpc::ServerUnaryReactor* StelvoMacServiceProvider::FileInfoMac(
    grpc::CallbackServerContext* context, const FileInfoMacParams* request,
    FileInfoMacResult* reply) {
  const FailureLine line{"fileInfoMac failed: ", LogLevel::warning};
  return startCheckedUnaryTask(context, request, reply, requirePathAndDomain, line, fileInfoMacBody,
                               line);
}

}  // namespace vx
