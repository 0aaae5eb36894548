#include <fcntl.h>
#include <grpcpp/grpcpp.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <system_error>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/BackendMain.h"
#include "Backend/BackendPaths.h"
#include "Backend/FileLock.h"
#include "Backend/FileLockError.h"
#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryCallsInFlight.h"
#include "Backend/Handlers/UnknownMethodService.h"
#include "Backend/ProcessStop.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Common/Utilities/AtomicFile.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/FatalStop.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/UnixSocketTarget.h"
#include "Common/Utilities/VersionInfoLog.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

// The ES client waits on the same name.
constexpr const char* esClientWakeupSemaphore = "/w+zi4dqoKXHevMCBKRcVJH";

// At an orderly stop, calls in progress get this long to finish before the
// server cancels them, so that no long-lived stream holds the stop up.
constexpr auto serverShutdownGrace = std::chrono::seconds(2);
// The server cancels what is left only this long after the grace, so that the answers
// that the grace's end gives the unary calls still in flight reach their clients first,
// instead of the server's own "Cancelling all calls".
constexpr auto answersAfterTheGrace = std::chrono::milliseconds(250);

// Stops the server, giving the calls in progress their grace. The server
// waits for every handler, and a handler may wait far longer (for the user's
// two-factor code, for a server, for a File Provider extension): when the
// grace has passed, the calls to the extensions are given up, and the unary
// calls still in flight are finished without their answer, as the server
// gives up its own calls.
void shutDownServer(grpc::Server& server) {
  boost::asio::steady_timer graceEnd(platform::poolExecutor(), serverShutdownGrace);
  graceEnd.async_wait([](const boost::system::error_code& error) {
    if (!error) {
      ServerEventLoopGroup::giveUpCalls();
      const auto ended = UnaryCallsInFlight::finishAll(
          grpc::Status(grpc::StatusCode::UNAVAILABLE, "The backend is stopping"));
      if (ended > 0) {
        logInfo("Calls still running at the stop, ended unanswered: " + std::to_string(ended));
      }
    }
  });
  server.Shutdown(std::chrono::system_clock::now() + serverShutdownGrace + answersAfterTheGrace);
  graceEnd.cancel();
}

// The providers that the server serves, in the order they are registered.
struct ServiceProviders {
  StelvoServiceProvider stelvoServiceProvider;
  StelvoMacServiceProvider stelvoMacServiceProvider;
  UnknownMethodService unknownMethodService;
};

// Whatever way the server start is left, its event loop is shut down.
class EventLoopShutdown {
 public:
  EventLoopShutdown() { ServerEventLoopGroup::start(); }
  ~EventLoopShutdown() {
    logInfo("Shutting down server event loop");
    try {
      ServerEventLoopGroup::shutdownGracefully();
    } catch (const std::exception& error) {
      fatalStop("Shutting down the server event loop failed: " + std::string(error.what()));
    }
  }
  EventLoopShutdown(const EventLoopShutdown&) = delete;
  EventLoopShutdown& operator=(const EventLoopShutdown&) = delete;
};

std::filesystem::path pidFileOf(const std::filesystem::path& socketPath) {
  auto pidPath = socketPath;
  pidPath += ".pid";
  return pidPath;
}

// The completion of a detached task: a failure is logged with the prefix.
auto logFailureOfTask(std::string prefix) {
  return [prefix = std::move(prefix)](const std::exception_ptr& failure) {
    if (failure) {
      logError(prefix + errorDescription(failure));
    }
  };
}

// The update check's task. The orderly stop cancels it, so that a pass under
// way cancels its downloads and removes what they wrote instead of leaving a
// partial installer in the download folder for days; the process waits for
// that only this long.
constexpr std::chrono::seconds updateCheckStopWait{1};

struct UpdateCheckTask {
  // Its cancellation is emitted on the strand the task runs on.
  boost::asio::strand<boost::asio::any_io_executor> strand =
      boost::asio::make_strand(platform::poolExecutor());
  boost::asio::cancellation_signal cancel;
  std::promise<void> ended;
  std::future<void> endedFuture = ended.get_future();
  std::atomic<bool> started{false};
  // Set before the stop cancels the task: the cancellation that ends it then
  // is the stop's doing, not a failure of the check.
  std::atomic<bool> stopping{false};
};

bool isCancellation(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& error) {
    return error.code() == boost::asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

UpdateCheckTask& updateCheckTask() {
  // Never freed: the task may still run while the process ends.
  static auto* task = new UpdateCheckTask();
  return *task;
}

// Binds with a private umask so that no other user can connect, not even in
// the moment between the bind and the change of mode that follows it.
std::unique_ptr<grpc::Server> buildAndStartPrivately(grpc::ServerBuilder& builder,
                                                     const std::filesystem::path& socketPath) {
  const mode_t previous = ::umask(077);
  auto server = builder.BuildAndStart();
  ::umask(previous);
  if (server) {
    ::chmod(socketPath.c_str(), 0600);
  }
  return server;
}

}  // namespace

void BackendMain::startupGRPC() {
  EventLoopShutdown eventLoop;
  auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw std::runtime_error("No AppDir");
  }
  const std::filesystem::path& appPath = *container;
  std::filesystem::path socketPath;
  if (isTestMode()) {
    FileLock slotLock(appPath / "lockf");
    socketPath = findSocketLocation(appPath);
  } else {
    socketPath = BackendPaths::socketIn(appPath);
    takeSingleInstanceLock(appPath);
  }
  std::error_code ignored;
  std::filesystem::remove(socketPath, ignored);
  writeVersionInfoAndSettings(logFolderURL("Info", false), std::nullopt, false);

  ServiceProviders providers;
  grpc::ServerBuilder builder;
  builder.AddListeningPort(unixSocketTarget(socketPath), grpc::InsecureServerCredentials());
  builder.RegisterService(&providers.stelvoServiceProvider);
  builder.RegisterService(&providers.stelvoMacServiceProvider);
  builder.RegisterCallbackGenericService(&providers.unknownMethodService);
  logInfo("Serving at unix domain socket " + socketPath.string());
  std::unique_ptr<grpc::Server> server = buildAndStartPrivately(builder, socketPath);
  if (!server) {
    throw std::runtime_error("Could not start the gRPC server on unix domain socket " +
                             socketPath.string());
  }
  if (auto executor = ServerEventLoopGroup::executor()) {
    boost::asio::post(*executor, [this, socketPath] {
      onServerStarted(socketPath, "unix:" + socketPath.string());
    });
  }
  // This thread runs no reactor, so it may shut the server down.
  ProcessStop::shared().wait();
  shutDownServer(*server);
  server->Wait();
  logWarning("Server stopped running");
}

void BackendMain::takeSingleInstanceLock(const std::filesystem::path& appPath) {
  try {
    lockFd = openPidLockFile(appPath / "s.pid");
    writePidToLockFile(lockFd);
  } catch (const std::exception& error) {
    const std::string message =
        "This application is already running and listening for connections: " +
        errorDescription(error);
    logError(message);
    fatalStop(message);
  }
}

std::filesystem::path BackendMain::findSocketLocation(const std::filesystem::path& appPath) {
  for (unsigned n = 0;; ++n) {
    auto socketPath = BackendPaths::slotSocketIn(appPath, n);
    // Every live instance holds the pid lock of its slot, also of a slot whose
    // socket is not bound yet, so a slot is free exactly when its lock is.
    if (tryLockSlot(pidFileOf(socketPath))) {
      SocketSlotPrefix::set(std::to_string(n) + "-");
      return socketPath;
    }
  }
}

bool BackendMain::tryLockSlot(const std::filesystem::path& pidPath) {
  std::int32_t fd = -1;
  try {
    fd = openPidLockFile(pidPath);
    writePidToLockFile(fd);
    lockFd = fd;
    return true;
  } catch (const std::exception& error) {
    logInfo("Locking " + pidPath.string() + " failed: " + errorDescription(error));
    if (fd != -1) {
      ::close(fd);
    }
    // Only a slot held by a live instance is skipped; a container where no pid
    // file can be made at all would otherwise be searched for ever.
    const auto* lockError = dynamic_cast<const FileLockError*>(&error);
    if (lockError == nullptr || lockError->errorNumber() != EWOULDBLOCK) {
      throw;
    }
    return false;
  }
}

void BackendMain::onServerStarted(const std::filesystem::path& socketPath,
                                  const std::string& boundAddress) {
  logInfo("Server started on port " + boundAddress);
  if (!socketLocationOut.empty()) {
    try {
      writeFileAtomically(socketLocationOut, socketPath.string(), 0600);
    } catch (const std::exception& error) {
      logError("Error writing socket location to " + socketLocationOut + ": " +
               errorDescription(error));
    }
  }
  notifyESClient();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::fputs("--startup finished--\n", stdout);
  boost::asio::co_spawn(platform::poolExecutor(), startupChain(),
                        logFailureOfTask("Unhandled error in startup: "));
  if (!isTestMode()) {
    startCheckingUpdatesTask();
  }
}

void BackendMain::notifyESClient() {
  sem_t* semaphore = ::sem_open(esClientWakeupSemaphore, O_CREAT, 0777, 0);
  if (semaphore == SEM_FAILED) {
    logError("Error opening ESClient wakeup sem. Errno: " + std::to_string(errno));
    return;
  }
  ::sem_post(semaphore);
  ::sem_close(semaphore);
}

void BackendMain::startCheckingUpdatesTask() {
  UpdateCheckTask& task = updateCheckTask();
  task.started = true;
  auto logFailure = logFailureOfTask("Running autoupdate task failed: ");
  boost::asio::co_spawn(
      task.strand, Autoupdate::run(AutoupdateConfiguration::process()),
      boost::asio::bind_cancellation_slot(
          task.cancel.slot(), [&task, logFailure](const std::exception_ptr& failure) {
            if (!(failure && task.stopping && isCancellation(failure))) {
              logFailure(failure);
            }
            task.ended.set_value();
          }));
}

void BackendMain::stopCheckingUpdatesTask() {
  UpdateCheckTask& task = updateCheckTask();
  if (!task.started) return;
  task.stopping = true;
  boost::asio::post(task.strand,
                    [&task] { task.cancel.emit(boost::asio::cancellation_type::terminal); });
  task.endedFuture.wait_for(updateCheckStopWait);
}

}  // namespace vx
