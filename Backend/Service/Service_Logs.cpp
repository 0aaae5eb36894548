#include <filesystem>

#include "Backend/Service/Service.h"
#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/Constants.h"

namespace vx {

void Service::deleteLogFolders() {
  const auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw SettingsError("No AppDir");
  }
  const std::filesystem::path logs = *container / "Logs";
  for (const char* folder : {"Vaultrix", "Provider", "Info"}) {
    // A link in the folder's place is removed itself, never what it points to.
    std::filesystem::remove_all(logs / folder);
  }
}

}  // namespace vx
