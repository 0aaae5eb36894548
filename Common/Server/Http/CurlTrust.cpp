/*
 * Decides which certificate authorities a transfer trusts and sets them on its handle. choose()
 * works only from the locations it is given; current() passes it the built-in ones, which are
 * probed once and kept in statics, and asks for the extra file on each call, so a change of that
 * file reaches the next request.
 */
#include "Common/Server/Http/CurlTrust.h"

#include <openssl/x509.h>

#include "Common/Server/Http/HttpSession.h"

namespace vx {
namespace {

SystemAuthorities curlBuiltInLocations() {
  CURL* probe = curl_easy_init();
  char* file = nullptr;
  char* folder = nullptr;
  curl_easy_getinfo(probe, CURLINFO_CAINFO, &file);
  curl_easy_getinfo(probe, CURLINFO_CAPATH, &folder);
  SystemAuthorities locations{file != nullptr ? file : "",
                              folder != nullptr ? folder : X509_get_default_cert_dir(),
                              X509_get_default_cert_file(), X509_get_default_cert_dir()};
  // The probe owns the strings read from it, so the locations are built before it goes.
  curl_easy_cleanup(probe);
  return locations;
}

const SystemAuthorities& builtIn() {
  static const SystemAuthorities locations = curlBuiltInLocations();
  return locations;
}

}  // namespace

CurlTrust CurlTrust::choose(const SystemAuthorities& builtIn,
                            const std::optional<std::string>& extraFile) {
  if (extraFile) return {*extraFile, builtIn.folder};
  if (builtIn.folderStandsForFile()) return {std::nullopt, builtIn.folder};
  CurlTrust trust{std::nullopt, builtIn.folder};
  if (!builtIn.file.empty()) trust.file = builtIn.file;
  return trust;
}

CurlTrust CurlTrust::current() {
  // Looking at the folder reads it; the system's choice is made once.
  static const CurlTrust system = choose(builtIn(), std::nullopt);
  if (auto extraFile = HttpSession::additionalCertificateAuthorityFile()) {
    return choose(builtIn(), extraFile);
  }
  return system;
}

void CurlTrust::applyTo(CURL* easy) const {
  // An unset location is passed as null, which clears what an earlier request left on the reused
  // handle.
  curl_easy_setopt(easy, CURLOPT_CAINFO, file ? file->c_str() : nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, folder ? folder->c_str() : nullptr);
}

}  // namespace vx
