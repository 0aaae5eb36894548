#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Backend/AutoUpdate/AutoupdateConfiguration.h"
#include "Backend/AutoUpdate/AutoupdateResult.h"
#include "Backend/AutoUpdate/JwtData.h"
#include "Backend/AutoUpdate/NewAutoUpdate.h"
#include "Backend/Service/AutoupdateHolder.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SystemStatusHolder.h"

namespace vx {

// The auto-updater: the update check loop, the feed location and the update
// result file. The backend never runs an installer: it hands a downloaded,
// digest-checked one to the ES client through the pending-update holder.
class Autoupdate {
 public:
  using JwtData = vx::JwtData;
  using NewAutoUpdate = vx::NewAutoUpdate;
  using AutoupdateResult = vx::AutoupdateResult;

  // The update feed of the process's configuration, made once.
  static const std::string& feedURL();

  // The update check: after the first delay and then after every interval,
  // one pass (feed, signature, server and version tests, installer, digest,
  // hand-off); a failed pass is logged and the loop goes on. It ends only
  // with a failure: at once for the running version "0.0.0", or when its task
  // is cancelled. The holders and waiters are the process's unless given.
  static boost::asio::awaitable<void> run(
      AutoupdateConfiguration configuration,
      SystemStatusHolder& systemStatus = SystemStatusHolder::shared(),
      AutoupdateHolder& updates = AutoupdateHolder::shared(),
      std::shared_ptr<ContinuationWaiters> waiters = autoupdateWaiters());

  // "autoupdateResult.json" in the application-group container, also sent to
  // the ES client as resultJsonFile; "No AppDir" without a container.
  static std::filesystem::path resultFilePath();
  // None when the file does not exist; a reading or decoding failure is
  // thrown and leaves the file in place.
  static std::optional<AutoupdateResult> readAutoupdateResult();
  // Deletes the file; a missing file fails with the file system's error.
  static void removeAutoupdateResult();
};

}  // namespace vx
