#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vx::platform {

// The identifier of this machine for this application, as an upper-case UUID
// text: HMAC-SHA256 of the machine id under a fixed application key, so the
// raw machine id never leaves the machine (machine-id(5)). None when the file
// cannot be read or holds no machine id.
std::optional<std::string> applicationMachineId(
    const std::filesystem::path& machineIdFile = "/etc/machine-id");

// A new random UUID text (version 4), upper case.
std::string randomUuid();

}  // namespace vx::platform
