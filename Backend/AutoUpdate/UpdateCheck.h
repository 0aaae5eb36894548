#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "Backend/AutoUpdate/AutoupdateConfiguration.h"
#include "Backend/AutoUpdate/JwtData.h"
#include "Backend/AutoUpdate/UpdateFeedReader.h"
#include "Backend/Service/AutoupdateHolder.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Utilities/ContinuationWaiters.h"

namespace vx {

class PassDownloads;

// One pass of the update check: read the server's version, download and read
// the feed, test the server and the running version, and for a newer version
// download the installer, test its digest and hand both files over. Each
// failing step throws; nothing but the hand-off outlives a pass.
class UpdateCheck {
 public:
  UpdateCheck(AutoupdateConfiguration configuration, SystemStatusHolder& systemStatus,
              AutoupdateHolder& updates, std::shared_ptr<ContinuationWaiters> waiters);

  boost::asio::awaitable<void> pass() const;
  // Removes old downloads, never the files still handed over.
  void pruneDownloads() const;

 private:
  // Fails unless one of the feed's server constraints holds for the server.
  static void requireSuitableServer(const JwtData& claims, const std::string& serverVersion);
  boost::asio::awaitable<void> handOverInstaller(JwtData claims, std::filesystem::path feedFile,
                                                 std::filesystem::path folder,
                                                 PassDownloads& downloads) const;

  AutoupdateConfiguration configuration_;
  UpdateFeedReader reader_;
  SystemStatusHolder& systemStatus_;
  AutoupdateHolder& updates_;
  std::shared_ptr<ContinuationWaiters> waiters_;
};

}  // namespace vx
