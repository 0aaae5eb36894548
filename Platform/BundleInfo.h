#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

// The main bundle's information values, fixed at build time: CFBundleShortVersionString,
// CFBundleVersion, GIT_COMMIT_HASH, BUILD_DATE_TIME and APP_BUNDLE_ID. Absent for any
// other key and for a value the build left empty.
std::optional<std::string> bundleInfoValue(std::string_view key);

// The bundle-identifier prefix and the application-group identifier of the product.
std::string_view bundleIdentifierPrefix();
std::string_view appGroupIdentifier();

}  // namespace vx::platform
