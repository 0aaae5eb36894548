/*
 * Answers three calls: the ESClient status, a stream that tells a client when to retry after full
 * disk access was missing, and the XML configuration. The entry points at the end hand their
 * request to a coroutine body through startUnaryTask or startStream. The status and the retry
 * stream share ESClientStatusHolder: opening the stream sets NEEDS_FULLDISK_ACCESS there, and the
 * status call reads the held value and may soften it for a domain without network shares. The
 * configuration call stands apart and falls back to a built-in document when its file cannot be
 * used.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/ESClientStatusHolder.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/OneShotContinuation.h"
#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"
#include "Platform/Utf8.h"

namespace vx {

namespace {

// Handed out when "config.xml" cannot be read; the quote after the seconds
// field is part of the document clients know.
constexpr const char* builtInXmlConfig =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<resp>\n"
    "    <config>\n"
    "        <version>0.1</version>\n"
    "        <productname>ombrel</productname>\n"
    "        <datetimeformat>%Y-%m-%d %H:%M:%S\"</datetimeformat>\n"
    "        <currentprofile>unknown</currentprofile>\n"
    "        <recovered>TBD</recovered>\n"
    "        <profile></profile>\n"
    "        <url></url>\n"
    "        <loginmode></loginmode>\n"
    "        <httpproxyhost></httpproxyhost>\n"
    "        <httpproxyuser></httpproxyuser>\n"
    "        <httpproxypassword></httpproxypassword>\n"
    "        <httpproxyport></httpproxyport>\n"
    "        <httpproxyenabled></httpproxyenabled>\n"
    "        <currentlanguage>en</currentlanguage>\n"
    "    </config>\n"
    "</resp>";

// Only NEEDS_FULLDISK_ACCESS together with a domain leads to the settings lookup; other requests
// get the held status unchanged. A missing domain is logged, not refused. The holder is not
// written here, so a RUNNING answer holds for this reply alone.
boost::asio::awaitable<ESClientStatus> getESClientStatusBody(GetESClientStatusParams request) {
  if (!request.has_domain()) {
    logInfo("getESClientStatus: Request has no domain info");
  }
  const ESClientStatusEnum status = ESClientStatusHolder::shared().status();
  logInfo("getESClientStatus: ESClient status " + std::to_string(static_cast<int>(status)));
  ESClientStatus reply;
  reply.set_status(status);
  if (status != NEEDS_FULLDISK_ACCESS || !request.has_domain()) {
    co_return reply;
  }
  std::map<Setting::SettingKey, std::string> values;
  std::exception_ptr failure;
  // A failed lookup does not fail the call: the exception is kept for the log line, and the reply
  // goes out with the status already set.
  try {
    auto read = Service::getSettingValues(request.domain(), false);
    values = co_await std::move(read);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logWarningWithError("Failed to get if domain has network shares in getESClientStatus error ",
                        failure);
    co_return reply;
  }
  const auto shares = values.find(Setting::HAS_NETWORK_SHARES);
  // Only a stored "0" counts as having no shares. With "1", or with the key absent from the map,
  // the status stays NEEDS_FULLDISK_ACCESS, so lack of knowledge is not reported as RUNNING.
  if (shares != values.end() && shares->second == "0") {
    logInfo("getESClientStatus: ESClient has no full disk access, but no network shares present");
    reply.set_status(RUNNING);
  } else {
    logInfo(
        "getESClientStatus: ESClient has no full disk access, no info about network shares or "
        "having network shares");
  }
  co_return reply;
}

boost::asio::awaitable<grpc::Status> waitForFullDiskAccessRetryBody(
    EmptyParams /*request*/, std::shared_ptr<StreamCall<FullDiskAccessRetry>> call) {
  ESClientStatusHolder::shared().setStatus(NEEDS_FULLDISK_ACCESS);
  const auto& waiters = fullDiskAccessRetryWaiters();
  auto retry = waiters->wait(waiters->generation());
  co_await std::move(retry);
  // The stream ends with the outcome of its one write.
  auto sendRetry = [call](auto continuation) {
    FullDiskAccessRetry message;
    message.set_ok(true);
    // Holds the continuation by value, as the callback may run after sendRetry has returned. What
    // resume is given becomes the awaited value below: OK after a good write, else the status made
    // from the failure.
    call->send(std::move(message), [continuation](const std::exception_ptr& failure) {
      continuation->resume(failure ? failureStatus(failure) : grpc::Status::OK);
    });
  };
  auto sent = awaitContinuation<grpc::Status>(std::move(sendRetry), "WaitForFullDiskAccessRetry");
  co_return co_await std::move(sent);
}

// Throws a runtime_error with its own text for each of three cases: not openable or not regular,
// failing while read, and not valid UTF-8. The relative name is resolved against the process's
// working directory.
std::string readConfigFile() {
  // Opened without waiting, and only a regular file is read: a named pipe in
  // its place would hold the call's worker thread until somebody wrote to it
  // (enough such calls hold every worker, and the process no longer stops),
  // and a device would never end.
  const platform::FileDescriptor fd(::open("config.xml", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // The tests run left to right, so fstat sees only a valid descriptor. Testing the open
  // descriptor, not the name, means the file checked is the very one read below.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw std::runtime_error("The file \"config.xml\" couldn't be opened.");
  }
  std::string data;
  try {
    data = platform::fileContents(fd.get(), "config.xml");
  } catch (const std::system_error&) {
    throw std::runtime_error("The file \"config.xml\" couldn't be read.");
  }
  if (!platform::isValidUtf8(data)) {
    throw std::runtime_error("The file \"config.xml\" isn't in the correct format.");
  }
  return data;
}

boost::asio::awaitable<GetXmlConfigResult> getXmlConfigBody(GetXmlConfigParams /*request*/) {
  GetXmlConfigResult reply;
  // Stays true for the built-in document too; a client cannot tell from ok which of the two it
  // got.
  reply.set_ok(true);
  try {
    reply.set_data(readConfigFile());
  } catch (...) {
    logWarningWithError("Error reading config.xml: ", std::current_exception());
    reply.set_data(builtInXmlConfig);
  }
  co_return reply;
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::GetESClientStatus(
    grpc::CallbackServerContext* context, const GetESClientStatusParams* request,
    ESClientStatus* reply) {
  return startUnaryTask(context, request, reply, getESClientStatusBody);
}

grpc::ServerWriteReactor<FullDiskAccessRetry>* StelvoServiceProvider::WaitForFullDiskAccessRetry(
    grpc::CallbackServerContext* /*context*/, const EmptyParams* request) {
  return startStream<FullDiskAccessRetry>(request, waitForFullDiskAccessRetryBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetXmlConfig(grpc::CallbackServerContext* context,
                                                              const GetXmlConfigParams* request,
                                                              GetXmlConfigResult* reply) {
  return startUnaryTask(context, request, reply, getXmlConfigBody);
}

}  // namespace vx
