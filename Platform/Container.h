#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vx::platform {

// Where the per-user data folder of the application group belongs, made or not:
// $CORVEXA_CONTAINER_DIR when set, else $XDG_DATA_HOME/<group id>, else
// ~/.local/share/<group id>. Absent when none of the three is set.
std::optional<std::filesystem::path> appGroupContainerLocation();

// The container made ready for use, or why it cannot be used.
struct ContainerAccess {
  // The usable container, created (private to the user) when it was missing.
  std::optional<std::filesystem::path> directory;
  // Without one: the folder and the reason, as one line for the person who
  // starts the process ("Container folder /x: it is not a folder").
  std::string failure;
};
ContainerAccess accessAppGroupContainer();

// The container of accessAppGroupContainer(); absent when there is no such
// folder and it cannot be made.
std::optional<std::filesystem::path> appGroupContainerDirectory();

// The folder that holds the mass-deployment property lists: $CORVEXA_PREFERENCES_DIR
// when set, else $XDG_CONFIG_HOME, else ~/.config. Absent without a home folder.
std::optional<std::filesystem::path> preferencesDirectory();

}  // namespace vx::platform
