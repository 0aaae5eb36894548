// The claims of the update feed and the server-version constraints they
// carry, and the update result file the ES client leaves behind.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "Backend/AutoUpdate/AutoupdateResult.h"
#include "Backend/AutoUpdate/JsonFields.h"
#include "Backend/AutoUpdate/JwtData.h"
#include "Backend/AutoUpdate/VersionComparison.h"
#include "Backend/AutoUpdate/VersionConstraint.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = vx::fuzz::textOf(data, size);
  vx::fuzz::readRefusalsAllowed([&] {
    const auto claims = vx::JwtData::fromJson(vx::JsonFields::parse(text, "JWT claims"));
    claims.description();
    vx::versionComponents(claims.gitVersion);
    for (const auto& constraint :
         claims.supportedServerVersions.value_or(std::vector<std::string>{})) {
      vx::serverVersionMatches(constraint, claims.displayVersion);
    }
  });
  vx::fuzz::readRefusalsAllowed([&] {
    const auto result =
        vx::AutoupdateResult::fromJson(vx::JsonFields::parse(text, "Update result"));
    result.jsonText();
  });
  // The constraint grammar on its own, the text split at its first comma.
  vx::fuzz::readRefusalsAllowed([&] {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return;
    vx::serverVersionMatches(text.substr(comma + 1), text.substr(0, comma));
  });
  return 0;
}
