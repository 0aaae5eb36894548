#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Server/Model/RMCCommand.h"
#include "stelvo_domains.pb.h"

namespace vx {

class VaultrixREST;

// Remote management of one domain: polls the server for its commands,
// confirms them and carries them out. No instance state; a poller runs for
// the life of the process and is never stopped.
class RMCCommandTask {
 public:
  // Starts a polling loop in a task of its own and returns at once: one cycle,
  // then a sleep of the poll interval, for ever. Every call starts one more loop.
  static void run(Domain domain, std::shared_ptr<VaultrixREST> connector);
  // One cycle (fetch, confirm, run) without measuring, sleeping or logging:
  // every failure reaches the caller. Start uses it right after a login.
  static boost::asio::awaitable<void> fetchAndProcessOnce(Domain domain,
                                                          std::shared_ptr<VaultrixREST> connector);
  // Runs the commands one at a time in list order; a failing wipe, eject or
  // configuration ends the list with its error. The log upload runs beside.
  static boost::asio::awaitable<void> processRMCCommands(Domain domain,
                                                         std::shared_ptr<VaultrixREST> connector,
                                                         std::vector<RMCCommand> commands);

  // ---- The actions (RMCCommandTask_Actions.cpp) ----
  static boost::asio::awaitable<void> showMessage(std::string message, Domain domain);
  static boost::asio::awaitable<void> wipeAndAbortLoginKey(std::string message, Domain domain);
  static boost::asio::awaitable<void> ejectDataAndLogOut(std::string message, Domain domain);
  static void mobileHideOpenWith();
  // Zips the log folder into itself and uploads the archive into `path` on
  // the server; the archive is deleted after a successful upload. Archives of
  // earlier commands that are still there are not packed again. Never fails.
  static boost::asio::awaitable<void> sendLogs(std::shared_ptr<VaultrixREST> connector,
                                               std::string path);
  // "CorvexaQuorleLogs_<UTC time>_<user>.zip" with blanks as "_", ":" as "-",
  // and "/" and the other characters no file name may hold as "_", so that
  // the archive stays inside the log folder whatever the user name.
  static std::string logArchiveName(std::chrono::system_clock::time_point now,
                                    const std::string& userName);

 private:
  static boost::asio::awaitable<void> pollingLoop(Domain domain,
                                                  std::shared_ptr<VaultrixREST> connector);
};

}  // namespace vx
