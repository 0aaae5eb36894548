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

// Numbers must be numbers and texts texts: a value of another type is a
// decoding error, as a missing key is.
template <class T>
T required(const nlohmann::json& coded, const char* key) {
  const auto& value = coded.at(key);
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) throw nlohmann::json::type_error::create(302, key, &value);
  } else {
    if (!value.is_number()) throw nlohmann::json::type_error::create(302, key, &value);
  }
  return value.get<T>();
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
