/*
 * Chooses the wrapping key and locates the secret store, both from the container folder the caller
 * passes in. A private file in the container overrides the built-in key; the default applies only
 * when that file or the container is absent, and other problems throw. Both sources pass through
 * the same base64 and length check. Nothing is cached, so each call reads the file again.
 */
#include "Common/Utilities/KeychainHelperConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "Common/Utilities/KeychainHelperError.h"
#include "Platform/Base64.h"

namespace vx {

namespace {

// The product's wrapping key, used when no installation value is configured.
constexpr const char* defaultKeychainWrappingKey = "Vb2kQw9ZrT4mLx7NcJ0pHs5FgY3eUa8dKi6oWn1tRq4=";

// Text of 44 base64 characters ending in one '=' gives 33 - 1 = 32 bytes; any other decoded length
// is refused.
platform::AesGcmKey keyFromText(std::string_view text) {
  const auto bytes = platform::Base64::decode(text);
  if (!bytes || bytes->size() != platform::AesGcmKey::size) {
    throw KeychainHelperError("keychainWrappingKey is not 32 bytes in base64");
  }
  return platform::AesGcmKey(*bytes);
}

// Lets a key file end in a newline: 45 characters become 44 before decoding.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::optional<std::string> readPrivateFile(const std::filesystem::path& file) {
  // Without O_NONBLOCK a named pipe here would hold the open, and with it the
  // store step that asked for the key, until someone wrote to it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      return std::nullopt;
    }
    throw KeychainHelperError("Cannot read keychainWrappingKey configuration");
  }
  struct stat info {};
  // Tested on the open descriptor rather than the path, so the file checked is the file read. Mode
  // 0600 passes, while 0640 leaves a group bit set and is refused.
  const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  std::string text;
  std::array<char, 256> buffer{};
  ssize_t got = 0;
  // Appending stops once 4096 bytes are held, so a huge file cannot fill memory.
  while (usable && (got = ::read(fd, buffer.data(), buffer.size())) > 0 && text.size() < 4096) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!usable) {
    throw KeychainHelperError(
        "keychainWrappingKey configuration must be a file readable by its owner only");
  }
  if (got < 0) {
    throw KeychainHelperError("Cannot read keychainWrappingKey configuration");
  }
  return trimmed(std::move(text));
}

}  // namespace

platform::AesGcmKey KeychainHelperConfig::wrappingKey(
    const std::optional<std::filesystem::path>& container) {
  if (container) {
    if (const auto configured = readPrivateFile(*container / wrappingKeyFileName)) {
      return keyFromText(*configured);
    }
  }
  return keyFromText(defaultKeychainWrappingKey);
}

std::shared_ptr<platform::SecretStore> KeychainHelperConfig::secretStore(
    const std::optional<std::filesystem::path>& container) {
  // The store has no default place, so a container is required here, unlike in wrappingKey.
  if (!container) {
    throw KeychainHelperError("No AppDir");
  }
  return std::make_shared<platform::SecretStore>(*container / secretStoreFolderName);
}

}  // namespace vx
