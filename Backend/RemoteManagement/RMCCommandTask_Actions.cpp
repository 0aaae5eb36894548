#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "Backend/RemoteManagement/RMCCommandTask.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SingleUiEventBuilder.h"
#include "Common/Server/ServerDateFormatter.h"
#include "Common/Server/Upload/FileUpload.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/Zipper.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

constexpr const char* kWipeDefaultMessage =
    "Admin has blocked and issued remote cache wipe of this client. Login disallowed";
constexpr const char* kLogOutDefaultMessage =
    "Admin has blocked this client from logging in. Login disallowed";

constexpr const char* kLogArchivePrefix = "CorvexaQuorleLogs_";

// The file-provider removal modes, as the framework's raw values.
constexpr std::int64_t kRemoveAll = 0;
constexpr std::int64_t kPreserveDownloadedUserData = 2;

// Tells the user first, so that a failing removal still leaves the user told.
boost::asio::awaitable<void> blockAndRemove(std::string logPrefix, std::string message,
                                            const char* defaultMessage,
                                            SingleUiEvent::UiEventType eventType,
                                            std::int64_t removalMode, Domain domain) {
  if (message.empty()) message = defaultMessage;
  logInfo(logPrefix + "CLVX-90020-Server Connection : " + message);
  SingleUiEvent event = singleUiEvent::make(eventType, singleUiEvent::Domains::one(domain));
  auto told = Service::addEvent(std::move(event));
  co_await std::move(told);
  auto removal = Service::performDomainRemoval(std::move(domain), removalMode, true);
  co_await std::move(removal);
}

// The send-logs tasks zip here, one archive at a time, so that no coroutine
// thread waits while a whole log folder is packed.
boost::asio::any_io_executor logArchiveThread() {
  // Never freed: an archive may still be made while the process ends.
  static auto* thread = new boost::asio::thread_pool(1);
  return thread->get_executor();
}

// A failed upload leaves its archive in the log folder. Packed into the next
// archive, each failure would double what the next command writes and sends.
bool isEarlierLogArchive(const std::filesystem::path& entry,
                         const std::filesystem::path& logFolder) {
  const std::string name = entry.filename().string();
  return entry.parent_path() == logFolder && name.starts_with(kLogArchivePrefix) &&
         name.ends_with(".zip");
}

boost::asio::awaitable<std::uint64_t> archiveLogFolder(std::filesystem::path logFolder,
                                                       std::string archiveName) {
  auto zip = [logFolder = std::move(logFolder), archiveName = std::move(archiveName)] {
    return Zipper::archiveFolder(logFolder, logFolder, archiveName,
                                 [&logFolder](const std::filesystem::path& entry) {
                                   return isEarlierLogArchive(entry, logFolder);
                                 });
  };
  auto archiving = platform::runOn(logArchiveThread(), std::move(zip));
  co_return co_await std::move(archiving);
}

}  // namespace

boost::asio::awaitable<void> RMCCommandTask::showMessage(std::string message, Domain domain) {
  SingleUiEvent event =
      singleUiEvent::make(SingleUiEvent::SHOW_RMC_MESSAGE, singleUiEvent::Domains::one(domain));
  event.set_rmcmessage(std::move(message));
  auto shown = Service::addEvent(std::move(event));
  co_await std::move(shown);
}

boost::asio::awaitable<void> RMCCommandTask::wipeAndAbortLoginKey(std::string message,
                                                                  Domain domain) {
  auto removal =
      blockAndRemove("wipeAndAbortLoginKey ", std::move(message), kWipeDefaultMessage,
                     SingleUiEvent::SHOW_USER_BLOCKED_AND_WIPE, kRemoveAll, std::move(domain));
  co_await std::move(removal);
}

boost::asio::awaitable<void> RMCCommandTask::ejectDataAndLogOut(std::string message,
                                                                Domain domain) {
  auto removal = blockAndRemove("ejectDataAndLogOut ", std::move(message), kLogOutDefaultMessage,
                                SingleUiEvent::SHOW_USER_BLOCKED, kPreserveDownloadedUserData,
                                std::move(domain));
  co_await std::move(removal);
}

void RMCCommandTask::mobileHideOpenWith() {
  logError("mobileHideOpenWith not implemented");
}

std::string RMCCommandTask::logArchiveName(std::chrono::system_clock::time_point now,
                                           const std::string& userName) {
  std::string name =
      kLogArchivePrefix + serverDateFormatter().string(now) + "_" + userName + ".zip";
  const std::string& invalid = Constants::invalidFileNameCharacters();
  for (char& c : name) {
    if (c == ':') {
      c = '-';
    } else if (c == ' ' || c == '\0' || invalid.find(c) != std::string::npos) {
      c = '_';
    }
  }
  return name;
}

boost::asio::awaitable<void> RMCCommandTask::sendLogs(std::shared_ptr<VaultrixREST> connector,
                                                      std::string path) {
  const auto container = Constants::appGroupContainerURL();
  if (!container) {
    logError("No AppDir");
    co_return;
  }
  const std::filesystem::path logFolder = *container / "Logs";
  const std::string archiveName =
      logArchiveName(std::chrono::system_clock::now(), connector->serverI.userName);
  // A failed zip is logged by the archiver; the upload is still tried, with size 0.
  auto archiving = archiveLogFolder(logFolder, archiveName);
  const std::uint64_t size = co_await std::move(archiving);
  // Two commands within one second name the same archive, and the second one's
  // move then fails: the archive that is there, kept by an earlier failure or
  // still being sent by a command that runs beside this one, is not this
  // command's to delete. Only an archive this command put there has a size.
  const bool archiveIsOwn = size > 0;

  FileUpload upload;
  upload.fileURL = logFolder / archiveName;
  upload.filename = archiveName;
  upload.targetPath = std::move(path);
  upload.lastModified = serverDateFormatter().string(std::chrono::system_clock::now());
  upload.offset = 0;
  upload.overwrite = false;
  upload.iflastmodified = std::nullopt;
  upload.nofileoverwrite = true;
  upload.filesize = size;
  std::exception_ptr failure;
  try {
    auto sending = connector->queuedUpload(upload);
    co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logError("Unable to send send logs to the server on RMC request. " + errorDescription(failure));
    co_return;
  }
  if (!archiveIsOwn) co_return;
  std::error_code removeError;
  std::filesystem::remove(logFolder / archiveName, removeError);
  if (removeError) {
    logDebug("Unable remove logs zip after sending to server. " + errorDescription(removeError));
  }
}

}  // namespace vx
