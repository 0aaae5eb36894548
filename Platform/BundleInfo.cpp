/*
 * Serves the product's version values and identifiers from constants compiled into the program, so
 * a lookup reads no file and a changed value needs a rebuild.
 */
#include "Platform/BundleInfo.h"

#include <array>
#include <utility>

#include "BuildTimeValue.h"
#include "BundleInfoValues.h"

namespace vx::platform {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBundleInfo{{
    {"CFBundleShortVersionString", VX_CFBUNDLE_SHORT_VERSION_STRING},
    {"CFBundleVersion", VX_CFBUNDLE_VERSION},
    {"GIT_COMMIT_HASH", VX_GIT_COMMIT_HASH},
    {"BUILD_DATE_TIME", VX_BUILD_DATE_TIME},
    {"APP_BUNDLE_ID", VX_APP_BUNDLE_ID},
}};

}  // namespace

std::optional<std::string> bundleInfoValue(std::string_view key) {
  for (const auto& [name, value] : kBundleInfo) {
    if (name == key) {
      // An empty value counts as absent, so callers meet one case for it and for an unknown key.
      if (value.empty()) return std::nullopt;
      return std::string(value);
    }
  }
  return std::nullopt;
}

std::string_view bundleIdentifierPrefix() {
  return VX_BUNDLE_ID_PREFIX;
}

std::string_view appGroupIdentifier() {
  return VX_APP_GROUP_ID;
}

}  // namespace vx::platform
