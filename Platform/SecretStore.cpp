#include "Platform/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"

namespace vx::platform {

namespace {

constexpr mode_t othersMask = S_IRWXG | S_IRWXO;

bool isPrivate(const struct stat& info) {
  return info.st_uid == ::geteuid() && (info.st_mode & othersMask) == 0;
}

void escapeInto(std::string& name, std::string_view part) {
  static constexpr std::array<char, 17> hex = {"0123456789ABCDEF"};
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (plain) {
      name += c;
    } else {
      name += '%';
      name += hex[byte >> 4];
      name += hex[byte & 0x0F];
    }
  }
}

void syncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) {
    ::fsync(fd.get());
  }
}

}  // namespace

std::filesystem::path SecretStore::itemFile(std::string_view service,
                                            std::string_view accessGroup) const {
  std::string name = "genp.";
  escapeInto(name, accessGroup);
  name += '+';
  escapeInto(name, service);
  return folder_ / name;
}

SecretStore::Status SecretStore::openFolder(bool create) const {
  struct stat info {};
  if (::lstat(folder_.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      return ioError;
    }
    if (!create) {
      return itemNotFound;
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder_.parent_path(), ignored);
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
      return ioError;
    }
    if (::lstat(folder_.c_str(), &info) != 0) {
      return ioError;
    }
  }
  if (!S_ISDIR(info.st_mode) || !isPrivate(info)) {
    return insecureItem;
  }
  return success;
}

SecretStore::Result SecretStore::find(std::string_view service,
                                      std::string_view accessGroup) const {
  if (const Status folder = openFolder(false); folder != success) {
    return {folder, {}};
  }
  const auto file = itemFile(service, accessGroup);
  // A named pipe in place of the item is refused below, not waited on here.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return {errno == ENOENT ? itemNotFound : (errno == ELOOP ? insecureItem : ioError), {}};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return {ioError, {}};
  }
  if (!S_ISREG(info.st_mode) || !isPrivate(info)) {
    return {insecureItem, {}};
  }
  Result result;
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    const auto got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return {ioError, {}};
    }
    if (got == 0) {
      break;
    }
    result.data.insert(result.data.end(), buffer.begin(), buffer.begin() + got);
  }
  return result;
}

SecretStore::Status SecretStore::add(std::string_view service, std::string_view accessGroup,
                                     std::span<const std::uint8_t> data) const {
  if (const Status folder = openFolder(true); folder != success) {
    return folder;
  }
  const auto file = itemFile(service, accessGroup);
  // A name of this writer's own: backends that share the store may add the
  // same item at the same moment, and a shared name would let one link the
  // other's file, or remove it, while that one is still being written.
  std::string partial = (folder_ / ("." + file.filename().string() + ".XXXXXX")).string();
  Status status = success;
  {
    FileDescriptor fd(::mkostemp(partial.data(), O_CLOEXEC));
    if (fd.get() < 0) {
      return ioError;
    }
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) {
      status = ioError;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (status == success &&
        (writeFully(fd.get(), bytes) != bytes.size() || ::fsync(fd.get()) != 0)) {
      status = ioError;
    }
  }
  // link() publishes the complete item at once and refuses an existing one.
  if (status == success && ::link(partial.c_str(), file.c_str()) != 0) {
    status = errno == EEXIST ? duplicateItem : ioError;
  }
  ::unlink(partial.c_str());
  if (status == success) {
    syncFolder(folder_);
  }
  return status;
}

SecretStore::Status SecretStore::remove(std::string_view service,
                                        std::string_view accessGroup) const {
  if (const Status folder = openFolder(false); folder != success) {
    return folder;
  }
  const auto file = itemFile(service, accessGroup);
  if (::unlink(file.c_str()) != 0) {
    return errno == ENOENT ? itemNotFound : ioError;
  }
  syncFolder(folder_);
  return success;
}

}  // namespace vx::platform
