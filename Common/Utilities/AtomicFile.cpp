#include "Common/Utilities/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vx {

namespace {

[[noreturn]] void failWith(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) failWith(errno, "Cannot create a temporary file for " + target.string());
  const auto discard = [&](int error, const std::string& what) {
    ::unlink(temporary.c_str());
    failWith(error, what);
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto result = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      // A short write of a full disk leaves errno unset.
      const int error = result < 0 ? errno : ENOSPC;
      ::close(fd);
      discard(error, "Cannot write " + target.string());
    }
    written += static_cast<std::size_t>(result);
  }
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    discard(error, "Cannot set the mode of " + target.string());
  }
  if (::close(fd) != 0) discard(errno, "Cannot write " + target.string());
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    discard(errno, "Cannot replace " + target.string());
  }
}

}  // namespace vx
