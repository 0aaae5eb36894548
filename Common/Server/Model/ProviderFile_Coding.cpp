#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "Common/Server/Model/ProviderFile.h"

namespace vx {

nlohmann::json ProviderFile::encode() const {
  nlohmann::json coded = nlohmann::json::object();
  coded["id"] = id;
  coded["name"] = name;
  coded["flags"] = flags.rawValue;
  coded["parent"] = parent;
  coded["size"] = size;
  coded["lastmodified"] = lastmodified;
  if (lastmodifiedLocal) coded["lastmodifiedLocal"] = *lastmodifiedLocal;
  coded["version"] = version;
  coded["displayName"] = displayName;
  coded["etag"] = etag;
  coded["lockfileid"] = lockfileid;
  return coded;
}

namespace {

// An integer field takes a number only when its type holds that number
// exactly: 1.5, -1 for an unsigned field or 1e30 fail the decoding instead of
// being cut to another value; 5.0 is 5.
template <class T>
T exactInteger(const nlohmann::json& value, const char* key) {
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(Limits::max())) return static_cast<T>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= static_cast<std::int64_t>(Limits::min()) &&
        (number < 0 || static_cast<std::uint64_t>(number) <= Limits::max())) {
      return static_cast<T>(number);
    }
  } else if (value.is_number_float()) {
    const auto number = value.get<double>();
    // Both bounds are powers of two, so exact as doubles: [min, max + 1).
    const double low = static_cast<double>(Limits::min());
    const double high = 2.0 * static_cast<double>(Limits::max() / 2 + 1);
    if (std::trunc(number) == number && number >= low && number < high) {
      return static_cast<T>(number);
    }
  } else {
    throw nlohmann::json::type_error::create(302, std::string(key) + ": not a number", &value);
  }
  throw nlohmann::json::out_of_range::create(
      406, std::string(key) + ": " + value.dump() + " does not fit the field", &value);
}

// Numbers must be numbers and texts texts: a value of another type is a
// decoding error, as a missing key is.
template <class T>
T required(const nlohmann::json& coded, const char* key) {
  const auto& value = coded.at(key);
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) throw nlohmann::json::type_error::create(302, key, &value);
    return value.get<std::string>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) throw nlohmann::json::type_error::create(302, key, &value);
    return value.get<T>();
  } else {
    return exactInteger<T>(value, key);
  }
}

}  // namespace

void ProviderFile::decodeFields(const nlohmann::json& coded) {
  id = required<std::int64_t>(coded, "id");
  name = required<std::string>(coded, "name");
  flags = FileFlags(required<std::uint32_t>(coded, "flags"));
  parent = required<std::int64_t>(coded, "parent");
  size = required<std::uint64_t>(coded, "size");
  lastmodified = required<double>(coded, "lastmodified");
  lastmodifiedLocal.reset();
  if (coded.contains("lastmodifiedLocal") && !coded["lastmodifiedLocal"].is_null()) {
    lastmodifiedLocal = required<double>(coded, "lastmodifiedLocal");
  }
  version = required<std::int64_t>(coded, "version");
  displayName = required<std::string>(coded, "displayName");
  etag = required<std::string>(coded, "etag");
  lockfileid = required<std::uint64_t>(coded, "lockfileid");
}

ProviderFile ProviderFile::decode(const nlohmann::json& coded) {
  ProviderFile file;
  file.decodeFields(coded);
  return file;
}

}  // namespace vx
