#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/awaitable.hpp>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "Backend/Handlers/CallStatus.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryReplies.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/SleepFor.h"
#include "Platform/FileDescriptor.h"
#include "Platform/MachineUniqueId.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

// The sibling that becomes the touched folder.
constexpr const char* kTouchFolderName = "d8d30bd4-60c2-40ae-afe2-87ea8e98fef7";

[[noreturn]] void throwErrno(const std::string& what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// The system reads a path only up to its first NUL: "victim\0.tmp" would
// touch, copy or delete "victim", a file the caller did not name.
void refuseNul(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    throw fs::filesystem_error("The path holds a NUL character",
                               fs::path(path.substr(0, path.find('\0'))),
                               std::make_error_code(std::errc::invalid_argument));
  }
}

// A path as a file URL names it: without a trailing "/".
fs::path withoutTrailingSlash(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return fs::path(trimmed);
}

// The folder a touch replaces, without "." or ".." components: the touch
// folder is made beside it, so "folder/." must name "folder" itself, or the
// children would be moved into a folder of their own folder.
fs::path touchedFolder(const fs::path& path) {
  const fs::path folder = withoutTrailingSlash(fs::absolute(path).lexically_normal().string());
  if (folder == folder.root_path()) {
    throw fs::filesystem_error("Cannot replace the root folder", folder,
                               std::make_error_code(std::errc::invalid_argument));
  }
  return folder;
}

// Replaces the folder by a new one, the children moved along unless ignored;
// the former folder stays beside it under a fresh name.
void touchFolder(const fs::path& path, bool ignoreChildren) {
  const fs::path folder = touchedFolder(path);
  const fs::path parent = folder.parent_path();
  const fs::path touch = parent / kTouchFolderName;
  if (::mkdir(touch.c_str(), 0777) != 0) throwErrno("Cannot create the folder", touch);
  if (!ignoreChildren) {
    for (const auto& child : fs::directory_iterator(folder)) {
      fs::rename(child.path(), touch / child.path().filename());
    }
  }
  fs::rename(folder, parent / platform::randomUuid());
  fs::rename(touch, folder);
}

// Writes the first byte back in place, so only the modification time changes.
void touchRegularFile(const fs::path& file) {
  const platform::FileDescriptor descriptor(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  if (descriptor.get() < 0) throwErrno("Cannot open the file", file);
  char first = 0;
  const ssize_t read = ::pread(descriptor.get(), &first, 1, 0);
  if (read < 0) throw HandlerError("Reading data failed");
  if (read == 0) {
    // Writing nothing would not change the time of an empty file.
    if (::futimens(descriptor.get(), nullptr) != 0) throwErrno("Cannot touch the file", file);
    return;
  }
  if (::pwrite(descriptor.get(), &first, 1, 0) != 1) throwErrno("Cannot write the file", file);
}

void logMove(const std::string& text) {
  logDebug("moveItemsBetweenDifferentStorages: " + text);
}

// Waits until nothing is left at the destination, the limit tested first.
// Takes the path by value: the coroutine outlives its caller's temporaries.
boost::asio::awaitable<void> awaitDestinationGone(fs::path destination) {
  const auto& timings = handlerTimings();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (std::chrono::steady_clock::now() - start >= timings.moveDestinationWaitLimit) {
      logMove("Item in destination exists - cannot proceed.");
      throw ServerError::ConflictFilePresentOnServerWithDifferentData();
    }
    if (!fs::exists(fs::symlink_status(destination))) break;
    auto sleep = sleepFor(timings.moveDestinationPollInterval);
    co_await std::move(sleep);
  }
  logMove("Destination already removed can proceed with updating.");
}

// A folder copied into a folder of its own would copy its growing copy again,
// level after level, until the path is too long, all of it left behind.
void refuseCopyIntoItself(const fs::path& source, const fs::path& destination) {
  if (!fs::is_directory(source)) return;
  const fs::path from = withoutTrailingSlash(fs::weakly_canonical(source).string());
  const fs::path to = withoutTrailingSlash(fs::weakly_canonical(destination).string());
  if (std::mismatch(from.begin(), from.end(), to.begin(), to.end()).first == from.end()) {
    throw fs::filesystem_error("Cannot copy a folder into itself", source, destination,
                               std::make_error_code(std::errc::invalid_argument));
  }
}

boost::asio::awaitable<EmptyResult> moveItemsBody(MoveItemsBetweenDifferentStoragesParams request) {
  logMove("Started new task to copy + delete items between storages.");
  const std::string& source = request.srcpath();
  const std::string& destination = request.dstpath();
  if (source.empty() || destination.empty()) {
    logMove("Either src or dest is empty, error!");
    throw ServerError::SourceAndDestDoNotExist();
  }
  refuseNul(source);
  refuseNul(destination);
  auto wait = awaitDestinationGone(fs::path(destination));
  co_await std::move(wait);
  // "x/y/dest/" has the parent "x/y", as "x/y/dest" has.
  const fs::path parent = withoutTrailingSlash(destination).parent_path();
  if (!parent.empty() && !fs::exists(parent)) {
    logMove("Creating folder " + parent.string());
    fs::create_directories(parent);
  }
  logMove("try copying from: " + source + " -> to: " + destination);
  refuseCopyIntoItself(source, destination);
  fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  logMove("copied successfully from: " + source + " -> to: " + destination);
  logMove("try deleting " + source + " after copy.");
  fs::remove_all(source);
  logMove("successfully deleted " + source + " after copy is done.");
  co_return EmptyResult();
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::TouchFile(grpc::CallbackServerContext* context,
                                                           const TouchFileParams* request,
                                                           EmptyResult* /*reply*/) {
  try {
    refuseNul(request->path());
    const fs::path path = withoutTrailingSlash(request->path());
    if (fs::is_directory(path)) {
      touchFolder(path, request->ignorechildren());
    } else {
      touchRegularFile(path);
    }
  } catch (...) {
    const auto failure = std::current_exception();
    logError("Touching " + request->path() + " failed: " + errorDescription(failure));
    return finishUnary(context, failureStatus(failure));
  }
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::MoveItemsBetweenDifferentStorages(
    grpc::CallbackServerContext* context, const MoveItemsBetweenDifferentStoragesParams* request,
    EmptyResult* reply) {
  FailureLine failure{"moveItemsBetweenDifferentStorages failed: ", LogLevel::warning};
  return startUnaryTask(context, request, reply, moveItemsBody, std::move(failure));
}

}  // namespace vx
