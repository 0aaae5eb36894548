#include "Platform/MachineUniqueId.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace vx::platform {
namespace {

// Fixed for the application: it only separates this application's machine
// identifier from those that other programs derive from the same machine id.
constexpr std::array<unsigned char, 16> kApplicationKey{
    0xdb, 0x31, 0xae, 0x22, 0x39, 0x9a, 0x7e, 0xb9, 0x4b, 0x99, 0x6e, 0x01, 0x8f, 0x6d, 0xd8, 0x41};

using UuidBytes = std::array<unsigned char, 16>;

// Marks the bytes as a version-4, RFC 4122 variant UUID, as systemd does with
// its application-specific machine ids.
std::string uuidText(UuidBytes bytes) {
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

std::optional<std::string> readMachineId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string id;
  if (!in || !std::getline(in, id)) return std::nullopt;
  id.erase(std::remove_if(id.begin(), id.end(), [](unsigned char c) { return std::isspace(c); }),
           id.end());
  const bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
                       return std::isxdigit(c);
                     });
  if (!valid) return std::nullopt;
  return id;
}

}  // namespace

std::optional<std::string> applicationMachineId(const std::filesystem::path& machineIdFile) {
  const auto machineId = readMachineId(machineIdFile);
  if (!machineId) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(machineId->data());
  if (HMAC(EVP_sha256(), kApplicationKey.data(), static_cast<int>(kApplicationKey.size()), data,
           machineId->size(), digest.data(), &length) == nullptr ||
      length < 16) {
    return std::nullopt;
  }
  UuidBytes bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  return uuidText(bytes);
}

std::string randomUuid() {
  UuidBytes bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random source");
  }
  return uuidText(bytes);
}

}  // namespace vx::platform
