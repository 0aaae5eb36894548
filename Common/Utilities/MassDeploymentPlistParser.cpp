#include "Common/Utilities/MassDeploymentPlistParser.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/LowerCased.h"
#include "Common/Utilities/ManagedConfiguration.h"
#include "Common/Utilities/OpenStepPlist.h"
#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"

namespace vx {
namespace {

using PlistHolder = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  // Opened without waiting: a named pipe in the list's place would otherwise
  // hold the start-up chain or the AddDomain call until someone wrote to it.
  platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // The property-list reader takes at most 4 GiB; a longer list is refused
  // before it is read into memory.
  constexpr std::size_t kMaxBytes = std::numeric_limits<uint32_t>::max();
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxBytes) return std::nullopt;
  try {
    return platform::fileContents(fd.get(), path, kMaxBytes);
  } catch (const std::system_error&) {
    // A list that fails while being read, or grows past the bound meanwhile.
    return std::nullopt;
  }
}

std::string shortestDecimal(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string describe(plist_t node);
ConfigValue configValue(plist_t node);

// libplist stops the whole process (a failed assertion) when it hands out a
// key that holds a NUL byte, which a binary list can carry. Its XML writer
// copies a key whole, so the NUL shows there without that check.
bool keyHoldsNul(plist_t keyNode) {
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(keyNode, &xml, &length);
  const bool holdsNul = xml != nullptr && std::memchr(xml, '\0', length) != nullptr;
  plist_to_xml_free(xml);
  return holdsNul;
}

// The key of a dictionary entry; none when it holds a NUL byte, which no key
// of the configuration does.
std::optional<std::string> entryKey(plist_t value) {
  const plist_t keyNode = plist_dict_item_get_key(value);
  if (keyNode == nullptr || keyHoldsNul(keyNode)) return std::nullopt;
  char* key = nullptr;
  plist_get_key_val(keyNode, &key);
  std::string text = key ? key : "";
  std::free(key);
  return text;
}

// Calls `visit(key, value)` for each entry of a dictionary, in order.
template <class Visit>
void forEachEntry(plist_t dictionary, Visit&& visit) {
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(dictionary, &iterator);
  for (;;) {
    plist_t value = nullptr;
    plist_dict_next_item(dictionary, iterator, nullptr, &value);
    if (value == nullptr) break;
    visit(entryKey(value), value);
  }
  std::free(iterator);
}

std::string describeDate(plist_t node) {
  int32_t seconds = 0;
  int32_t microseconds = 0;
  plist_get_date_val(node, &seconds, &microseconds);
  // Property-list dates count from 2001-01-01.
  std::time_t unixTime = static_cast<std::time_t>(seconds) + 978307200;
  std::tm utc{};
  gmtime_r(&unixTime, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

std::string describeData(plist_t node) {
  uint64_t length = 0;
  const char* bytes = plist_get_data_ptr(node, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint64_t i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return "{length = " + std::to_string(length) + ", bytes = 0x" + hex + "}";
}

std::string describeArray(plist_t node) {
  std::string text = "(";
  for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
    text += (i == 0 ? "" : ", ") + describe(plist_array_get_item(node, i));
  }
  return text + ")";
}

std::string describeDictionary(plist_t node) {
  std::string text = "{";
  forEachEntry(node, [&](const std::optional<std::string>& key, plist_t value) {
    text += key.value_or("") + " = " + describe(value) + "; ";
  });
  return text + "}";
}

// The value in its text form, as the warning about an invalid value shows it.
std::string describe(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_DATE:
      return describeDate(node);
    case PLIST_DATA:
      return describeData(node);
    case PLIST_ARRAY:
      return describeArray(node);
    case PLIST_DICT:
      return describeDictionary(node);
    default:
      return configValueDescription(configValue(node));
  }
}

ConfigValue configValue(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return std::string(text ? text : "", text ? length : 0);
    }
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return std::int64_t{flag ? 1 : 0};
    }
    case PLIST_UINT: {
      // Negative integers come back as their 64-bit two's complement.
      uint64_t number = 0;
      plist_get_uint_val(node, &number);
      return static_cast<std::int64_t>(number);
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      if (std::isfinite(number) && std::trunc(number) == number && number >= -kLimit &&
          number < kLimit) {
        return static_cast<std::int64_t>(number);
      }
      return OtherConfigValue{shortestDecimal(number)};
    }
    case PLIST_UID: {
      uint64_t number = 0;
      plist_get_uid_val(node, &number);
      return OtherConfigValue{"<CFKeyedArchiverUID>{value = " + std::to_string(number) + "}"};
    }
    case PLIST_DATE:
    case PLIST_DATA:
    case PLIST_ARRAY:
    case PLIST_DICT:
      return OtherConfigValue{describe(node)};
    default:
      return OtherConfigValue{};
  }
}

// Puts a valid entry into the map, or logs why it is skipped.
void takeEntry(const std::string& key, const ConfigValue& value,
               std::map<std::string, ConfigValue>& into) {
  if (!isConfigurationKey(key)) {
    logWarning("Skipping unsupported key '" + key + "' in config file.");
    return;
  }
  const auto* text = std::get_if<std::string>(&value);
  if (text != nullptr && text->empty()) {
    logWarning("Skipping key '" + key + "' with empty value in config file.");
    return;
  }
  if (!isValidConfigValue(key, value)) {
    logWarning("Skipping invalid value '" + configValueDescription(value) + "' for key '" + key +
               "' in config file.");
    return;
  }
  into[key] = text != nullptr ? ConfigValue(lowercased(*text)) : value;
}

void mergeFile(const std::optional<std::filesystem::path>& location, bool fromOverride,
               const char* missingLine, std::map<std::string, MassDeploymentConfigEntry>& into) {
  auto entries = location ? readMassDeploymentConfigPlistFile(*location) : std::nullopt;
  if (!entries) {
    logInfo(missingLine);
    return;
  }
  for (auto& [key, value] : *entries) into[key] = {std::move(value), fromOverride};
}

}  // namespace

std::optional<std::map<std::string, ConfigValue>> readMassDeploymentConfigPlistFile(
    const std::filesystem::path& configPlistURL) {
  std::optional<std::string> bytes = readWholeFile(configPlistURL);
  if (!bytes) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &parsed);
  // What is neither XML nor binary may still be an old-style text list.
  if (parsed == nullptr) parsed = openStepPlistFromText(*bytes);
  PlistHolder root(parsed, &plist_free);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  std::map<std::string, ConfigValue> entries;
  forEachEntry(root.get(), [&](const std::optional<std::string>& key, plist_t value) {
    if (!key) {
      logWarning("Skipping unsupported key with a NUL character in config file.");
      return;
    }
    takeEntry(*key, configValue(value), entries);
  });
  return entries;
}

std::optional<std::map<std::string, MassDeploymentConfigEntry>> readMassDeploymentConfigs() {
  std::map<std::string, MassDeploymentConfigEntry> merged;
  mergeFile(Constants::defaultConfigPlistURL(), false,
            "Default config file not found or error reading it.", merged);
  mergeFile(Constants::overrideConfigPlistURL(), true,
            "Override config file not found or error reading it.", merged);
  if (merged.empty()) return std::nullopt;
  return merged;
}

}  // namespace vx
