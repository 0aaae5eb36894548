// A mass-deployment property list, XML or binary, as the reader finds it on disk.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Utilities/MassDeploymentPlistParser.h"
#include "fuzz/FuzzInput.h"

namespace {

std::filesystem::path listFile() {
  char pattern[] = "/tmp/vx-fuzz-plist-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  return std::filesystem::path(pattern) / "com.corvexa.quorle.defaultcfg.plist";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = listFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vx::fuzz::readRefusalsAllowed([&] { vx::readMassDeploymentConfigPlistFile(file); });
  return 0;
}
