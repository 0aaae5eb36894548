#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Backend/AutoUpdate/NumericDate.h"

namespace vx {

// The claims of the update feed, in their field order. Time claims are read
// but never compared with the clock, and `iss` is not compared either.
struct JwtData {
  std::string iss;
  ClaimDate iat;
  ClaimDate exp;
  // Where the installer is downloaded from; any URL the transport takes.
  std::string macOsFileURL;
  std::string gitVersion;
  std::string displayVersion;
  // SHA-256 of the installer as 64 hexadecimal digits, either case.
  std::string macOsFileSHA256;
  // Constraints of which one must match the server's version; absent (or
  // null) suits every server, empty suits none.
  std::optional<std::vector<std::string>> supportedServerVersions;

  // Decodes the claims strictly (JsonFieldError); unknown keys are ignored.
  static JwtData fromJson(const nlohmann::json& claims);
  // JwtData(iss: "…", iat: 2024-01-01T00:00:00Z, …, supportedServerVersions: nil)
  std::string description() const;

  bool operator==(const JwtData&) const = default;
};

}  // namespace vx
