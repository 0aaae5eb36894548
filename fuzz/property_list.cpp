// A mass-deployment property list, XML or binary, as the reader finds it on disk.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Utilities/MassDeploymentPlistParser.h"
#include "fuzz/FuzzInput.h"
#include "tests/Common/Utilities/TestEnvironment.h"

// Writes the input to disk first, because the reader takes a path and not bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One folder and one path serve every run of the process; each run overwrites the file.
  static const vx::test::TemporaryFolder folder;
  static const std::filesystem::path file = folder.path() / "com.corvexa.quorle.defaultcfg.plist";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The stream's scope has closed by now, so the reader finds the bytes flushed.
  vx::fuzz::readRefusalsAllowed([&] { vx::readMassDeploymentConfigPlistFile(file); });
  return 0;
}
