// The remote-management configuration XML.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Utilities/RMCConfig.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The string outlives the parse that reads it; the parsed settings are dropped, since only the
  // parsing matters here.
  const std::string xml(vx::fuzz::textOf(data, size));
  vx::fuzz::readRefusalsAllowed([&] { vx::RMCConfig::parseSettingsFromXml(xml); });
  return 0;
}
