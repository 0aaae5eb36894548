#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "Common/Server/Http/SystemAuthorities.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The test CA stands for the system's authorities: in a bundle file, and in a
// folder under its hashed name unless the case says otherwise. OpenSSL's
// variables name the bundle and the folder, as they would for the fallback.
struct Case {
  const char* name;
  bool hashedNameInFolder;
  bool builtInFolderIsAnother;
  bool builtInFileIsAnother;
  // Every authority parsed when the context is made, rather than looked up in
  // the folder when a handshake needs it.
  bool loadedAtOnce;
};

class SystemAuthoritiesTest : public ::testing::TestWithParam<Case> {
 protected:
  using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

  static Certificate readCertificate(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    X509* certificate = in == nullptr ? nullptr : PEM_read_X509(in, nullptr, nullptr, nullptr);
    if (in != nullptr) std::fclose(in);
    return {certificate, &X509_free};
  }
  static int loadedAuthorities(boost::asio::ssl::context& context) {
    return sk_X509_OBJECT_num(
        X509_STORE_get0_objects(SSL_CTX_get_cert_store(context.native_handle())));
  }
  static bool verifies(boost::asio::ssl::context& context, X509* certificate) {
    X509_STORE_CTX* verification = X509_STORE_CTX_new();
    X509_STORE_CTX_init(verification, SSL_CTX_get_cert_store(context.native_handle()), certificate,
                        nullptr);
    const bool verified = X509_verify_cert(verification) == 1;
    X509_STORE_CTX_free(verification);
    return verified;
  }
};

TEST_P(SystemAuthoritiesTest, TrustsTheSystemsAuthoritiesLoadingThemOnlyWhenNeeded) {
  const auto& param = GetParam();
  const std::string caFile = testing::FakeVaultrixServer::caFile();
  const Certificate ca = readCertificate(caFile);
  ASSERT_TRUE(ca);
  test::TemporaryFolder temporary;
  const fs::path folder = temporary.path() / "certs";
  const fs::path bundle = temporary.path() / "ca-certificates.crt";
  fs::create_directories(folder);
  fs::create_directories(temporary.path() / "other");
  fs::copy_file(caFile, bundle);
  std::ofstream(temporary.path() / "another.pem") << "\n";
  std::ofstream(folder / "README") << "not a certificate\n";
  if (param.hashedNameInFolder) {
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(ca.get()));
    fs::copy_file(caFile, folder / hashed);
  }
  test::ScopedEnvironment fileVariable(X509_get_default_cert_file_env(), bundle.string());
  test::ScopedEnvironment folderVariable(X509_get_default_cert_dir_env(), folder.string());
  const SystemAuthorities authorities{
      bundle.string(), folder.string(),
      param.builtInFileIsAnother ? (temporary.path() / "another.pem").string() : bundle.string(),
      param.builtInFolderIsAnother ? (temporary.path() / "other").string() : folder.string()};

  boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
  boost::system::error_code error;
  authorities.trustIn(context, error);
  ASSERT_FALSE(error) << error.message();
  const int loaded = loadedAuthorities(context);
  EXPECT_EQ(loaded > 0, param.loadedAtOnce) << loaded << " authorities loaded at once";
  EXPECT_TRUE(verifies(context, ca.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, SystemAuthoritiesTest,
    ::testing::Values(Case{"SystemsOwnBundleAndHashedFolder", true, false, false, false},
                      Case{"FolderOtherThanTheSystems", true, true, false, true},
                      Case{"BundleOtherThanTheSystems", true, false, true, true},
                      Case{"FolderWithoutHashedNames", false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemAuthoritiesFromEnvironmentTest, VariablesNameTheLocationsElseTheBuiltInOnesDo) {
  {
    test::ScopedEnvironment fileVariable(X509_get_default_cert_file_env(), "/elsewhere/ca.pem");
    test::ScopedEnvironment folderVariable(X509_get_default_cert_dir_env(), std::nullopt);
    const auto named = SystemAuthorities::fromEnvironment();
    EXPECT_EQ(named.file, "/elsewhere/ca.pem");
    EXPECT_EQ(named.folder, X509_get_default_cert_dir());
    EXPECT_EQ(named.builtInFile, X509_get_default_cert_file());
  }
}

}  // namespace
}  // namespace vx
