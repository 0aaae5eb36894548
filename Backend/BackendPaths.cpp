#include "Backend/BackendPaths.h"

#include "Common/Utilities/Log.h"
#include "Platform/Container.h"

namespace vx {

std::filesystem::path BackendPaths::socketIn(const std::filesystem::path& container) {
  return container / "s";
}

std::filesystem::path BackendPaths::slotSocketIn(const std::filesystem::path& container,
                                                 unsigned n) {
  return container / ("s-" + std::to_string(n));
}

std::string BackendPaths::describe() {
  const auto container = platform::appGroupContainerLocation();
  if (!container) {
    return "Container folder: none (set CORVEXA_CONTAINER_DIR, XDG_DATA_HOME or HOME)\n";
  }
  return "Container folder: " + container->string() + "\n" +
         "Socket:           " + socketIn(*container).string() +
         " (with --test-mode true: " + slotSocketIn(*container, 0).filename().string() + ", " +
         slotSocketIn(*container, 1).filename().string() + ", ... the first free slot)\n" +
         "Log folder:       " + logFolderIn(*container, backendCallerFolderName).string() + "\n";
}

}  // namespace vx
