#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace vx {

// The backend command: parses the command line, sets up logging and the
// signal handling, hands the start-up to the "grpc-queue" thread and parks the
// main thread in the main-queue loop for the life of the process, which ends
// there with status 0 after an orderly stop (SIGTERM, SIGINT).
class BackendMain {
 public:
  // The descriptor of the locked pid file; kept open (and so locked) for the
  // life of the process.
  std::int32_t lockFd = -1;
  std::string socketLocationOut;
  bool testMode = false;
  bool removeDomains = false;

  // The process entry. Returns only the exit status of a command-line error
  // (or of --help), after the parser has printed its message and the usage.
  static int main(int argc, const char* const* argv);
  // The parsed command, or the exit status of a command-line error.
  static std::variant<BackendMain, int> parse(int argc, const char* const* argv);

  [[noreturn]] void run();
  // On "grpc-queue": loads the local store, then serves until the server stops.
  void startup();
  void initSignalHandler();
  // What a SIGUSR1 does: a restart event for every domain id registered at the
  // user-interface event holder, then the event waiters are woken.
  static boost::asio::awaitable<void> queueRestartEventForAllDomains();

  // Test mode: picks the first free socket slot "s-N" of the container, locks
  // its pid file into lockFd and sets the socket slot prefix.
  std::filesystem::path findSocketLocation(const std::filesystem::path& appPath);
  // Posts the ES client's named wake-up semaphore once.
  static void notifyESClient();
  // Takes the lock, binds the socket and serves; returns once the server stops.
  void startupGRPC();
  void startCheckingUpdatesTask();
  // Cancels the update check started above and waits a moment for its end.
  static void stopCheckingUpdatesTask();

  // Brings the stored domains back to work once the server listens.
  static boost::asio::awaitable<void> startupChain();
  // The steps of the chain, in its order (BackendMain_StartupChain.cpp).
  static boost::asio::awaitable<void> reconnectDomains();
  static boost::asio::awaitable<void> setMassDeploymentSettingsFromPlist();
  static boost::asio::awaitable<void> getAndChangeLogVerbosityLevel();
  static boost::asio::awaitable<void> startRMC();
  static boost::asio::awaitable<void> getSystemStatusAtStartup();
  static boost::asio::awaitable<void> startWebSocket();
  static boost::asio::awaitable<void> setSettingsFromSystemStatus();
  static boost::asio::awaitable<void> downloadApplicationImagesAndSetSettingsIfNotPresent();
  static boost::asio::awaitable<void> setAutoupdateResult();

 private:
  void runStartupWorkItem();
  // After an orderly stop: the store is closed on the main queue, which then
  // ends, and with it run().
  static void closeStoreAndEndMainQueue();
  void takeSingleInstanceLock(const std::filesystem::path& appPath);
  bool tryLockSlot(const std::filesystem::path& pidPath);
  void onServerStarted(const std::filesystem::path& socketPath, const std::string& boundAddress);
};

}  // namespace vx
