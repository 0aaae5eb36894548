#include "Common/Server/Errors/VaultrixErrors.h"

#include <stdexcept>

#include "Common/Utilities/Log.h"
#include "Common/Utilities/Utf8CodePoint.h"

namespace vx {
namespace {

constexpr const char* kPrefix = "CLVX-";

bool isCodeCharacter(char c) {
  return c == '-' || (c >= '0' && c <= '9');
}

// Characters with a numeric value: decimal digits of the common scripts,
// superscripts and vulgar fractions.
bool isNumeric(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range ranges[] = {
      {U'0', U'9'},     {0xB2, 0xB3},     {0xB9, 0xB9},     {0xBC, 0xBE},     {0x660, 0x669},
      {0x6F0, 0x6F9},   {0x7C0, 0x7C9},   {0x966, 0x96F},   {0x9E6, 0x9EF},   {0xE50, 0xE59},
      {0x2070, 0x2079}, {0x2080, 0x2089}, {0x2150, 0x2189}, {0x2460, 0x249B}, {0xFF10, 0xFF19},
  };
  for (const Range& range : ranges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

}  // namespace

#define VX_ENTRY(name) entry(#name)

VaultrixErrors::VaultrixErrors()
    : entries_(allEntries()),
      CANNOT_UPLOAD_TO_NON_EXISTENT_FOLDER(VX_ENTRY(CANNOT_UPLOAD_TO_NON_EXISTENT_FOLDER)),
      CANNOT_UPLOAD_INSUFFICIENT_QUOTA(VX_ENTRY(CANNOT_UPLOAD_INSUFFICIENT_QUOTA)),
      CANNOT_LOGIN(VX_ENTRY(CANNOT_LOGIN)),
      INCORRECT_USERNAME_OR_PASSWORD(VX_ENTRY(INCORRECT_USERNAME_OR_PASSWORD)),
      PRECONDITION_CHECK_FAILED(VX_ENTRY(PRECONDITION_CHECK_FAILED)),
      CANNOT_UPLOAD_FILE(VX_ENTRY(CANNOT_UPLOAD_FILE)),
      FILE_CANNOT_BE_OVERWRITTEN(VX_ENTRY(FILE_CANNOT_BE_OVERWRITTEN)) {}

#undef VX_ENTRY

const VaultrixErrors& VaultrixErrors::catalogue() {
  static const VaultrixErrors* instance = new VaultrixErrors();
  return *instance;
}

const VaultrixErrorEntry& VaultrixErrors::entry(const std::string& name) const {
  for (const auto& [entryName, value] : entries_) {
    if (entryName == name) return value;
  }
  throw std::out_of_range("no catalogue entry " + name);
}

bool VaultrixErrors::isRetryable(const std::string& errorCode) {
  for (const auto& [name, value] : catalogue().entries_) {
    if (value.errorCode == errorCode && value.retryable) return true;
  }
  return false;
}

std::string VaultrixErrors::description(const std::string& errorCode) {
  for (const auto& [name, value] : catalogue().entries_) {
    if (value.errorCode == errorCode) return value.description;
  }
  return {};
}

std::string VaultrixErrors::getErrorFromMessage(const std::string& message) {
  const std::string prefix = kPrefix;
  std::size_t first = message.find(prefix);
  if (first == std::string::npos || first + prefix.size() == message.size()) {
    logWarning("CLVX code not found in the message: " + message);
    return {};
  }
  if (message.find(prefix, first + 1) != std::string::npos) {
    logWarning("Error message has multiple CLVX codes: " + message);
  }
  std::size_t start = first + prefix.size();
  std::size_t stop = start;
  while (stop < message.size() && isCodeCharacter(message[stop])) ++stop;
  auto next = Utf8CodePoint::at(message, start);
  if (!next || !isNumeric(next->value)) return {};
  return message.substr(first, stop - first);
}

}  // namespace vx
