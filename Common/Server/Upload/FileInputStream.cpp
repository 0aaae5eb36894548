#include "Common/Server/Upload/FileInputStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "Common/Utilities/Log.h"

namespace vx {

FileInputStream::FileInputStream(int fileDescriptor, std::uint64_t length,
                                 std::shared_ptr<void> handle)
    : fileDescriptor(fileDescriptor), handle(std::move(handle)), lenRemaining(length) {}

ssize_t FileInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  std::lock_guard guard(lock);
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(lenRemaining, maxLength));
  ssize_t result = 0;
  do {
    result = ::read(fileDescriptor, buffer, wanted);
  } while (result < 0 && errno == EINTR);
  if (result > 0) {
    lenRemaining -= static_cast<std::uint64_t>(result);
    return result;
  }
  if (result == 0) {
    // Also a file that ends before the declared length: the stream ends here
    // and the reader sees fewer bytes than it was promised.
    if (wanted != 0) truncated = true;
    lenRemaining = 0;
    return 0;
  }
  const int code = errno > 0 ? errno : EINVAL;
  error = std::error_code(code, std::generic_category());
  logError("Error reading from file: " + error->message());
  return -1;
}

bool FileInputStream::getBuffer(std::uint8_t**, std::size_t*) {
  return false;
}

bool FileInputStream::hasBytesAvailable() {
  std::lock_guard guard(lock);
  return lenRemaining != 0;
}

platform::StreamStatus FileInputStream::streamStatus() {
  std::unique_lock guard(lock, std::try_to_lock);
  if (!guard.owns_lock()) return platform::StreamStatus::reading;
  if (error) return platform::StreamStatus::error;
  return lenRemaining != 0 ? platform::StreamStatus::open : platform::StreamStatus::atEnd;
}

std::optional<std::error_code> FileInputStream::streamError() {
  std::lock_guard guard(lock);
  return error;
}

bool FileInputStream::endedBeforeLength() {
  std::lock_guard guard(lock);
  return truncated;
}

platform::InputStreamDelegate* FileInputStream::delegate() {
  logError("get StreamDelegate not implemented");
  return nullptr;
}

void FileInputStream::setDelegate(platform::InputStreamDelegate*) {
  logError("set StreamDelegate not implemented");
}

void FileInputStream::schedule(platform::RunLoop*, const std::string&) {
  logError("schedule() not implemented");
}

void FileInputStream::remove(platform::RunLoop*, const std::string&) {
  logError("remove() not implemented");
}

std::optional<std::string> FileInputStream::property(const std::string&) {
  return std::nullopt;
}

bool FileInputStream::setProperty(const std::optional<std::string>&, const std::string&) {
  return false;
}

}  // namespace vx
