#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "BundleInfoValues.h"
#include "Common/Server/VaultrixTargets.h"

namespace vx {
namespace {

std::optional<std::string> hostName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof(buffer) - 1) != 0 || buffer[0] == '\0') return std::nullopt;
  return std::string(buffer);
}

// The distribution's name with the kernel release, as the system reports them.
std::string operatingSystemVersion() {
  std::string pretty;
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    pretty = line.substr(12);
    if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"') {
      pretty = pretty.substr(1, pretty.size() - 2);
    }
  }
  utsname names{};
  std::string kernel = uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "";
  if (pretty.empty()) return kernel;
  return kernel.empty() ? pretty : pretty + " (" + kernel + ")";
}

std::optional<std::string> nonEmpty(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

}  // namespace

std::string VaultrixTargets::clientDisplayName(const std::optional<std::string>& host) {
  return "Corvexa Quorle macOS (" + host.value_or("unknown") + ")";
}

std::string VaultrixTargets::clientAppVersion(const std::optional<std::string>& shortVersion,
                                              const std::optional<std::string>& gitCommitHash,
                                              const std::string& bundleVersion) {
  std::string build =
      gitCommitHash && gitCommitHash->size() > 10 ? gitCommitHash->substr(0, 11) : bundleVersion;
  // Without a short version the bundle version stands in for it.
  return shortVersion.value_or(bundleVersion) + " (" + build + ")";
}

RequestParameters VaultrixTargets::commonParameters(const ServerInfo& serverInfo) {
  RequestParameters parameters;
  parameters.set("userid", serverInfo.userName);
  parameters.set("remote_client_id", serverInfo.rmcID);
  parameters.set("remote_client_api_level", "4");
  parameters.set("remote_client_disp_name", clientDisplayName(hostName()));
  parameters.set("remote_client_os_type", "macOS");
  std::string bundleVersion = nonEmpty(VX_CFBUNDLE_VERSION).value_or("0.0.0");
  parameters.set("remote_client_app_version",
                 clientAppVersion(nonEmpty(VX_CFBUNDLE_SHORT_VERSION_STRING),
                                  nonEmpty(VX_GIT_COMMIT_HASH), bundleVersion));
  parameters.set("remote_client_os_version", operatingSystemVersion());
  parameters.set("remote_client_type", "20");
  return parameters;
}

}  // namespace vx
