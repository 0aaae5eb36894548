/*
 * Gathers the certificate locations from the environment and from OpenSSL, then loads them into an
 * SSL context. trustIn first asks folderStandsForFile, which looks at the file system on each
 * call, and then either names the folder alone or leaves the loading to OpenSSL's defaults.
 */
#include "Common/Server/Http/SystemAuthorities.h"

#include <openssl/x509.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vx {

namespace {

std::string location(const char* variable, const char* builtIn) {
  const char* named = std::getenv(variable);
  // A variable set to an empty string still counts as set and replaces the built-in path.
  return named != nullptr ? named : builtIn;
}

bool sameFile(const std::string& path, const std::string& other) {
  std::error_code error;
  // Compares the files themselves, not the spelling of their paths, so a symbolic link to the
  // built-in location matches. A path that does not exist gives false.
  return std::filesystem::equivalent(path, other, error) && !error;
}

// "<8 hex digits>.<n>", the names under which a certificate folder is looked up.
bool isHashedName(std::string_view name) {
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Index 8 is the dot checked above: "0a1b2c3d.0" passes, "0a1b2c3d.r0" does not.
    if (i < 8 ? !std::isxdigit(c) : i > 8 && !std::isdigit(c)) return false;
  }
  return true;
}

bool holdsHashedNames(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    if (isHashedName(entries->path().filename().native())) return true;
  }
  return false;
}

}  // namespace

SystemAuthorities SystemAuthorities::fromEnvironment() {
  return {location(X509_get_default_cert_file_env(), X509_get_default_cert_file()),
          location(X509_get_default_cert_dir_env(), X509_get_default_cert_dir()),
          X509_get_default_cert_file(), X509_get_default_cert_dir()};
}

bool SystemAuthorities::folderStandsForFile() const {
  return sameFile(file, builtInFile) && sameFile(folder, builtInFolder) && holdsHashedNames(folder);
}

void SystemAuthorities::trustIn(boost::asio::ssl::context& context,
                                boost::system::error_code& error) const {
  if (folderStandsForFile()) {
    context.add_verify_path(folder, error);
    return;
  }
  // OpenSSL reads the environment variables itself here; the file and folder fields do not reach
  // this call.
  context.set_default_verify_paths(error);
}

}  // namespace vx
