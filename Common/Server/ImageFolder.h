#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Where the profile and brand images of a server account are kept, and how a
// downloaded image lands there.
namespace vx::imagefolder {

// "<host>.<user>" as one folder name. The user name comes from the user and
// the host from the server address, so neither may turn the name into a path:
// characters that a file name may not hold become "_", and a name that would
// be "." or ".." is spelled with underscores instead.
std::string folderName(std::string_view host, std::string_view userName);

// <container>/Vaultrix/Corvexa Quorle/data/<folderName>.
std::filesystem::path folderPath(const std::filesystem::path& container, std::string_view host,
                                 std::string_view userName);

// Writes the bytes to a temporary file beside `target` and renames it over the
// target, so a reader sees the old image or the new one, never half of one.
// Throws std::system_error when the file cannot be written.
void replaceFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace vx::imagefolder
