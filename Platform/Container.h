#pragma once

#include <filesystem>
#include <optional>

namespace vx::platform {

// The per-user data folder of the application group: $CORVEXA_CONTAINER_DIR when set,
// else $XDG_DATA_HOME/<group id>, else ~/.local/share/<group id>. Created (private to
// the user) when missing; absent when there is no such folder and it cannot be made.
std::optional<std::filesystem::path> appGroupContainerDirectory();

// The folder that holds the mass-deployment property lists: $CORVEXA_PREFERENCES_DIR
// when set, else $XDG_CONFIG_HOME, else ~/.config. Absent without a home folder.
std::optional<std::filesystem::path> preferencesDirectory();

}  // namespace vx::platform
