/*
 * Works out the per-user folders from environment variables and, for the container, makes the
 * folder usable. appGroupContainerLocation() only computes a path; accessAppGroupContainer() takes
 * that path through makeReady() and returns either the folder or one line saying why not, and
 * appGroupContainerDirectory() keeps just the folder. The environment is read anew on each call,
 * so a changed variable can change the answer.
 */
#include "Platform/Container.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "Platform/BundleInfo.h"

namespace vx::platform {

namespace {

std::optional<std::filesystem::path> environmentPath(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so the next choice applies.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeRelative(const char* relative) {
  auto home = environmentPath("HOME");
  if (!home) return std::nullopt;
  return *home / relative;
}

// Relative XDG values are invalid by the XDG rules and are ignored.
std::optional<std::filesystem::path> xdgBase(const char* variable, const char* fallback) {
  auto base = environmentPath(variable);
  if (base && base->is_absolute()) return base;
  return homeRelative(fallback);
}

// Why the folder cannot serve as the container; nothing once it is a folder.
std::optional<std::string> makeReady(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return std::nullopt;
  // The link itself is examined, not its target, so a dangling link is reported here and nothing
  // is created through it.
  if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
    return "it is not a folder";
  }
  const bool created = std::filesystem::create_directories(folder, error);
  std::error_code ignored;
  // The outcome decides, not the error: a folder that another process made in the meantime is
  // accepted.
  if (!std::filesystem::is_directory(folder, ignored)) {
    return "it cannot be created: " + (error ? error.message() : std::string("unknown error"));
  }
  // Only a folder made by this call is narrowed to its owner; one that already existed keeps its
  // permissions.
  if (created) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
  }
  return std::nullopt;
}

// The socket path in the container is handed to processes that run in other
// working directories, so a relative setting is resolved against ours.
std::filesystem::path absoluteFolder(const std::filesystem::path& folder) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(folder, error);
  return error ? folder : absolute;
}

}  // namespace

std::optional<std::filesystem::path> appGroupContainerLocation() {
  if (auto folder = environmentPath("CORVEXA_CONTAINER_DIR")) return absoluteFolder(*folder);
  auto base = xdgBase("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return absoluteFolder(*base / std::string(appGroupIdentifier()));
}

ContainerAccess accessAppGroupContainer() {
  const auto folder = appGroupContainerLocation();
  if (!folder) {
    return {std::nullopt,
            "No container folder: none of CORVEXA_CONTAINER_DIR, XDG_DATA_HOME and HOME is set"};
  }
  if (auto reason = makeReady(*folder)) {
    return {std::nullopt, "Container folder " + folder->string() + ": " + *reason};
  }
  return {folder, ""};
}

std::optional<std::filesystem::path> appGroupContainerDirectory() {
  return accessAppGroupContainer().directory;
}

std::optional<std::filesystem::path> preferencesDirectory() {
  // Returned as given: unlike the container, it is neither made absolute nor created.
  if (auto folder = environmentPath("CORVEXA_PREFERENCES_DIR")) return folder;
  return xdgBase("XDG_CONFIG_HOME", ".config");
}

}  // namespace vx::platform
