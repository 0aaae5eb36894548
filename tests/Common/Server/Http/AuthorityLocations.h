#pragma once

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx::test {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

inline Certificate readCertificate(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  X509* certificate = in == nullptr ? nullptr : PEM_read_X509(in, nullptr, nullptr, nullptr);
  if (in != nullptr) std::fclose(in);
  return {certificate, &X509_free};
}

// The test CA standing for the system's authorities: in a bundle file, and in
// a certificate folder under its hashed name unless asked otherwise. Beside
// them an empty folder and an empty file stand for other locations.
struct AuthorityLocations {
  TemporaryFolder temporary;
  std::filesystem::path bundle = temporary.path() / "ca-certificates.crt";
  std::filesystem::path folder = temporary.path() / "certs";
  std::filesystem::path extra = temporary.path() / "extra.pem";
  std::filesystem::path otherFolder = temporary.path() / "other";
  std::filesystem::path otherFile = temporary.path() / "another.pem";

  explicit AuthorityLocations(bool hashedNameInFolder) {
    const std::string caFile = testing::FakeVaultrixServer::caFile();
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(otherFolder);
    std::filesystem::copy_file(caFile, bundle);
    std::filesystem::copy_file(caFile, extra);
    std::ofstream(otherFile) << "\n";
    std::ofstream(folder / "README") << "not a certificate\n";
    if (!hashedNameInFolder) return;
    const Certificate ca = readCertificate(caFile);
    if (!ca) return;
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(ca.get()));
    std::filesystem::copy_file(caFile, folder / hashed);
  }
};

}  // namespace vx::test
