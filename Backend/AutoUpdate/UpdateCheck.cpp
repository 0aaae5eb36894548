/*
 * Carries out a single update check from feed download to hand-off. Control runs straight through
 * pass, where each step uses only what the earlier ones have established, and a newer version
 * continues in handOverInstaller. Downloaded files belong to a PassDownloads in the frame of pass
 * until they are published through the shared update holder, after which the waiters are woken.
 */
#include "Backend/AutoUpdate/UpdateCheck.h"

#include "Backend/AutoUpdate/InstallerDigest.h"
#include "Backend/AutoUpdate/PassDownloads.h"
#include "Backend/AutoUpdate/UpdateDownloadFolder.h"
#include "Backend/AutoUpdate/UpdateFileThread.h"
#include "Backend/AutoUpdate/VersionComparison.h"
#include "Backend/AutoUpdate/VersionConstraint.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Http/DownloadSession.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

// The feed is one signed token of some hundred bytes, read whole into memory
// once it is down; without a bound a compressed reply of a few megabytes
// would fill the disk and the memory with gigabytes.
constexpr std::size_t kMaxFeedBytes = std::size_t{1} << 20;

}  // namespace

// The reader takes its key from the member, not from the parameter, which has been moved from by
// then. This relies on configuration_ being declared before reader_.
UpdateCheck::UpdateCheck(AutoupdateConfiguration configuration, SystemStatusHolder& systemStatus,
                         AutoupdateHolder& updates, std::shared_ptr<ContinuationWaiters> waiters)
    : configuration_(std::move(configuration)),
      reader_(configuration_.signingKeyPem),
      systemStatus_(systemStatus),
      updates_(updates),
      waiters_(std::move(waiters)) {}

// The files of the last published update are named as exceptions, since the client may still need
// them.
void UpdateCheck::pruneDownloads() const {
  std::vector<std::filesystem::path> handedOver;
  if (auto update = updates_.lastUpdate()) {
    handedOver = {update->jwtFile, update->updateFile};
  }
  UpdateDownloadFolder::prune(std::chrono::system_clock::now(), handedOver);
}

// No list accepts every server; otherwise one matching constraint is enough. An empty list matches
// nothing and so throws, like a list without a match.
void UpdateCheck::requireSuitableServer(const JwtData& claims, const std::string& serverVersion) {
  if (!claims.supportedServerVersions) return;
  const auto& constraints = *claims.supportedServerVersions;
  for (const auto& constraint : constraints) {
    if (serverVersionMatches(constraint, serverVersion)) return;
  }
  std::string compatible;
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    compatible += (i == 0 ? "" : " or ") + constraints[i];
  }
  throw CustomError("Update is not compatible with current server version " + serverVersion +
                    ". Compatible with: " + compatible);
}

boost::asio::awaitable<void> UpdateCheck::pass() const {
  // Comes before the status test, so old downloads are cleared even in passes that stop there.
  pruneDownloads();
  auto status = systemStatus_.lastSystemStatus();
  if (!status) throw CustomError("Not running because systemstatus is not available");
  const std::string feedURL = configuration_.feedURL();
  logInfo("Autoupdate: Loading JWT from " + feedURL + "...");
  const std::filesystem::path folder = UpdateDownloadFolder::make();
  PassDownloads downloads;
  auto feedDownload = DownloadSession::shared().download(feedURL, folder, kMaxFeedBytes);
  // Has to be a copy: add returns a reference into a vector, which adding the installer later may
  // reallocate.
  const std::filesystem::path feedFile = downloads.add(co_await std::move(feedDownload));
  auto reading = contentsOfUpdateFile(feedFile);
  const std::string feed = co_await std::move(reading);
  // Nothing from the feed is used before the reader has accepted it with the pinned key.
  const JwtData claims = reader_.read(feed);
  // Runs before the version comparison, so an unsuitable server fails the pass even when there is
  // nothing newer to install.
  requireSuitableServer(claims, status->appVersion);
  const std::string& running = configuration_.runningVersion;
  logInfo("Autoupdate: currentVersion=" + running + " onlineVersion=" + claims.description());
  // Only displayVersion decides; gitVersion is merely passed along. With 1.2.0 running, a feed
  // offering 1.1.0 or 1.2.0 ends the pass here, and the feed file is removed on return.
  switch (compareVersions(claims.displayVersion, running)) {
    case VersionOrder::lower:
      logWarning("Current version " + running + " is higher than " + claims.displayVersion +
                 ", downgrade is not allowed");
      co_return;
    case VersionOrder::same:
      logInfo("Autoupdate: No update available, same version");
      co_return;
    case VersionOrder::higher:
      break;
  }
  auto handOver = handOverInstaller(claims, feedFile, folder, downloads);
  co_await std::move(handOver);
}

// Takes downloads by reference, which holds because pass, whose frame owns it, waits for this
// coroutine to finish.
boost::asio::awaitable<void> UpdateCheck::handOverInstaller(JwtData claims,
                                                            std::filesystem::path feedFile,
                                                            std::filesystem::path folder,
                                                            PassDownloads& downloads) const {
  logInfo("Autoupdate: Loading installer for " + claims.displayVersion + " from " +
          claims.macOsFileURL + "...");
  auto installerDownload = DownloadSession::shared().download(claims.macOsFileURL, folder);
  // Registered before the digest is tested, so a mismatch or a cancellation removes the installer
  // too.
  const std::filesystem::path installer = downloads.add(co_await std::move(installerDownload));
  auto digesting = InstallerDigest::ofFile(installer);
  const platform::Sha256Digest digest = co_await std::move(digesting);
  if (!InstallerDigest::matches(claims.macOsFileSHA256, digest)) {
    throw CustomError("The installer's SHA-256 digest differs from macOsFileSHA256 " +
                      claims.macOsFileSHA256);
  }
  logInfo("Autoupdate: Installing update via ESClient...");
  NewAutoUpdate update{feedFile, installer, claims.gitVersion, claims.displayVersion};
  // The order matters: the update is published first, so that a failure up to here still deletes
  // the files. Then their ownership is given up, or the end of the pass would delete what was just
  // published. Waiters are woken last, when the holder already has the update for them to find.
  updates_.setLastUpdate(std::move(update));
  downloads.handOver();
  waiters_->notifyAll();
}

}  // namespace vx
