#include "Backend/BackendMain.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "Backend/ProcessStop.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/ProcessMode.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/FatalStop.h"
#include "Common/Utilities/FolderArchiver.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

// A log archive being packed when the process stops would leave its partial
// temporary files in the container; the stop waits this long for their
// removal.
constexpr std::chrono::seconds archiveStopWait{1};

// Store steps queued before the stop still run before the store closes; on a
// disk that takes seconds over each save, those of calls that have given up
// would hold the stop for minutes. Steps that would begin later than this
// after the stop fail instead (none of their calls can be answered any more).
constexpr std::chrono::seconds storeStopWait{5};

// A Boolean option takes the value "true" or "false", nothing else.
void addBooleanOption(CLI::App& app, const std::string& names, std::string& text,
                      const std::string& help) {
  app.add_option(names, text, help)
      ->check(CLI::IsMember({"true", "false"}))
      ->type_name("BOOL")
      ->capture_default_str();
}

// The socket in the container carries no transport security, so only the
// owner may reach the container: it is kept private (0700), as per-user
// daemons keep their socket folders.
void makeContainerPrivate() {
  auto container = Constants::appGroupContainerURL();
  if (!container) {
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(container->parent_path(), ignored);
  if (::mkdir(container->c_str(), 0700) == 0 || errno != EEXIST) {
    return;
  }
  struct stat info {};
  if (::stat(container->c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
    ::chmod(container->c_str(), 0700);
  }
}

}  // namespace

std::variant<BackendMain, int> BackendMain::parse(int argc, const char* const* argv) {
  BackendMain command;
  std::string testModeText = "false";
  std::string removeDomainsText = "false";
  CLI::App app;
  app.failure_message(CLI::FailureMessage::help);
  app.add_option("--socket-location-out", command.socketLocationOut,
                 "Write location of command socket to this file");
  addBooleanOption(app, "--test-mode", testModeText, "Run in test mode");
  addBooleanOption(app, "-r,--remove-domains", removeDomainsText,
                   "Remove all domains via AFP and quit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  command.testMode = testModeText == "true";
  command.removeDomains = removeDomainsText == "true";
  return command;
}

int BackendMain::main(int argc, const char* const* argv) {
  // The launcher may close the pipe of our output at any time, the start-up
  // line or a failure text still to come: a write then fails instead of
  // ending the process unlogged, with the store left open.
  std::signal(SIGPIPE, SIG_IGN);
  auto parsed = parse(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  std::get<BackendMain>(parsed).run();
}

void BackendMain::run() {
  // Accepted for the user-interface application's sake; removes nothing.
  [[maybe_unused]] const bool removeDomainsRequested = removeDomains;
  makeContainerPrivate();
  initConfigs(false, true, backendCallerFolderName, false);
  initSignalHandler();
  logInfo("Start Vaultrix Desktop Application.");
  setTestMode(testMode);
  std::thread grpcQueue([this] {
    ::pthread_setname_np(::pthread_self(), "grpc-queue");
    runStartupWorkItem();
  });
  grpcQueue.detach();
  platform::MainQueue::runOnCurrentThread();
  if (ProcessStop::shared().requested()) {
    // The store is closed; the worker pool and the transfers may still run.
    stopCheckingUpdatesTask();
    FolderArchiver::stopWriting(archiveStopWait);
    endProcessNow(EXIT_SUCCESS);
  }
  fatalStop("The main queue stopped");
}

void BackendMain::runStartupWorkItem() {
  try {
    startup();
  } catch (const std::exception& error) {
    logError("Failed starting the application with error: " + errorDescription(error));
    fatalStop(errorDescription(error));
  }
}

void BackendMain::startup() {
  auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw std::runtime_error("No AppDir");
  }
  try {
    loadPersistentContainer(*container / "DomainModel.sqlite");
  } catch (const std::exception& error) {
    const std::string message = "Unable to load persistent stores: " + errorDescription(error);
    logError(message);
    fatalStop(message);
  }
  logInfo("Successfully loaded persistent stores");
  try {
    startupGRPC();
  } catch (const std::exception& error) {
    const std::string message = "Error starting gRPC server: " + errorDescription(error);
    logError(message);
    fatalStop(message);
  }
  if (ProcessStop::shared().requested()) {
    closeStoreAndEndMainQueue();
  }
}

void BackendMain::closeStoreAndEndMainQueue() {
  // Store steps run on the main queue one at a time, so between two of them
  // the store can be closed; steps queued later never run.
  persistentContainer()->refuseStepsAfter(std::chrono::steady_clock::now() + storeStopWait);
  boost::asio::post(platform::MainQueue::executor(), [] {
    try {
      persistentContainer()->close();
    } catch (const std::exception& error) {
      logError("Closing the local store failed: " + errorDescription(error));
    }
    platform::MainQueue::context().stop();
  });
}

}  // namespace vx
