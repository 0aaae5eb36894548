#include "Platform/FileContents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "Platform/FileDescriptor.h"

namespace vx::platform {

std::string fileContents(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Opening " + path.string());
  FileDescriptor owner(fd);
  return fileContents(fd, path);
}

std::string fileContents(int fd, const std::filesystem::path& path,
                         std::optional<std::size_t> maxBytes) {
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw std::system_error(errno, std::generic_category(), "Reading " + path.string());
    }
    if (got == 0) return content;
    if (maxBytes && static_cast<std::size_t>(got) > *maxBytes - content.size()) {
      throw std::system_error(
          EFBIG, std::generic_category(),
          "Reading " + path.string() + " (more than " + std::to_string(*maxBytes) + " bytes)");
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::size_t writeFully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t result = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (result < 0 && errno == EINTR) continue;
    if (result == 0) errno = ENOSPC;
    if (result <= 0) break;
    done += static_cast<std::size_t>(result);
  }
  return done;
}

}  // namespace vx::platform
