/*
 * Maps an account to a single folder name and replaces files so that the target stays untouched
 * until the new bytes are complete. No folder is created here, so the target's folder must exist
 * before replaceFile is called.
 */
#include "Common/Server/ImageFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Common/Utilities/Constants.h"
#include "Platform/FileContents.h"

namespace vx::imagefolder {
namespace {

// The characters a file name may not hold, and the byte that would end the
// name early at the system interface.
bool isUnsafe(char c) {
  return c == '\0' || Constants::invalidFileNameCharacters().find(c) != std::string::npos;
}

// Reads errno, so nothing that could change it may run between the failed call and this one.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

std::string folderName(std::string_view host, std::string_view userName) {
  std::string name;
  name.reserve(host.size() + 1 + userName.size());
  name.append(host);
  name.push_back('.');
  name.append(userName);
  for (auto& c : name) {
    if (isUnsafe(c)) c = '_';
  }
  // An empty host and user name give ".", which becomes "_"; the host "." with no user name gives
  // "..", which becomes "__".
  if (name == "." || name == "..") name.assign(name.size(), '_');
  return name;
}

std::filesystem::path folderPath(const std::filesystem::path& container, std::string_view host,
                                 std::string_view userName) {
  return container / "Vaultrix" / "Corvexa Quorle" / "data" / folderName(host, userName);
}

void replaceFile(const std::filesystem::path& target, std::string_view bytes) {
  // The temporary file shares the target's folder and thus its file system, which rename needs to
  // replace the target in one step.
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail("Cannot create " + temporary);
  const auto discard = [&](const std::string& what) {
    // close and unlink may overwrite errno, so the original cause is put back before it is thrown.
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = saved;
    fail(what);
  };
  if (platform::writeFully(fd, bytes) != bytes.size()) discard("Cannot write " + temporary);
  // mkstemp creates the file readable by its owner only; fchmod sets the mode regardless of the
  // umask.
  if (::fchmod(fd, 0644) != 0) discard("Cannot set the mode of " + temporary);
  // A delayed write error can surface at close. discard is not used from here on, as it would
  // close the descriptor a second time.
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    fail("Cannot write " + temporary);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    fail("Cannot replace " + target.string());
  }
}

}  // namespace vx::imagefolder
