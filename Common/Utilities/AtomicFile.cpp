#include "Common/Utilities/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "Platform/FileContents.h"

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
  if (platform::writeFully(fd, bytes) != bytes.size()) {
    const int error = errno;
    ::close(fd);
    discard(error, "Cannot write " + target.string());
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
