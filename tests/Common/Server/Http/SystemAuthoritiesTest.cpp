/*
 * Checks that a TLS context trusts the system's certificate authorities wherever they are
 * configured, and that they are parsed up front only when a lookup by need would not do. Each case
 * lays out a bundle and a folder, applies them to a fresh context, counts what the store already
 * holds and then verifies the test CA against it. A last test covers how the locations are taken
 * from the environment.
 */
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Common/Server/Http/SystemAuthorities.h"
#include "tests/Common/Server/Http/AuthorityLocations.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The test CA stands for the system's authorities (AuthorityLocations).
// OpenSSL's variables name the bundle and the folder, as they would for the
// fallback.
struct AuthoritiesCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // OpenSSL finds an authority in a folder by a file name made from the hash of its subject;
  // without such names a lookup by need finds nothing.
  bool hashedNameInFolder;
  bool builtInFolderIsAnother;
  bool builtInFileIsAnother;
  // Every authority parsed when the context is made, rather than looked up in
  // the folder when a handshake needs it.
  bool loadedAtOnce;
};

class SystemAuthoritiesTest : public ::testing::TestWithParam<AuthoritiesCase> {
 protected:
  // Counts what is in the store now. Authorities that OpenSSL would fetch from a folder during a
  // handshake are not in it yet.
  static int loadedAuthorities(boost::asio::ssl::context& context) {
    return sk_X509_OBJECT_num(
        X509_STORE_get0_objects(SSL_CTX_get_cert_store(context.native_handle())));
  }
  static bool verifies(boost::asio::ssl::context& context, X509* certificate) {
    X509_STORE_CTX* verification = X509_STORE_CTX_new();
    X509_STORE_CTX_init(verification, SSL_CTX_get_cert_store(context.native_handle()), certificate,
                        nullptr);
    // The call may also return a negative value on an error, so only 1 counts as verified.
    const bool verified = X509_verify_cert(verification) == 1;
    X509_STORE_CTX_free(verification);
    return verified;
  }
};

TEST_P(SystemAuthoritiesTest, TrustsTheSystemsAuthoritiesLoadingThemOnlyWhenNeeded) {
  const auto& param = GetParam();
  const test::Certificate ca = test::readCertificate(testing::FakeVaultrixServer::caFile());
  ASSERT_TRUE(ca);
  const test::AuthorityLocations locations(param.hashedNameInFolder);
  const fs::path& bundle = locations.bundle;
  const fs::path& folder = locations.folder;
  test::ScopedEnvironment fileVariable(X509_get_default_cert_file_env(), bundle.string());
  test::ScopedEnvironment folderVariable(X509_get_default_cert_dir_env(), folder.string());
  // With both flags unset the built-in locations equal the configured ones, which makes the bundle
  // and folder pass for the system's own.
  const SystemAuthorities authorities{
      bundle.string(), folder.string(),
      (param.builtInFileIsAnother ? locations.otherFile : bundle).string(),
      (param.builtInFolderIsAnother ? locations.otherFolder : folder).string()};

  boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
  boost::system::error_code error;
  authorities.trustIn(context, error);
  ASSERT_FALSE(error) << error.message();
  // Must be counted before verifying, since a lookup in the folder adds what it finds to the
  // store.
  const int loaded = loadedAuthorities(context);
  EXPECT_EQ(loaded > 0, param.loadedAtOnce) << loaded << " authorities loaded at once";
  EXPECT_TRUE(verifies(context, ca.get()));
}

// Only the first case may defer loading. Each of the others changes one condition, and any one of
// them is enough to have the authorities loaded at once.
INSTANTIATE_TEST_SUITE_P(
    Locations, SystemAuthoritiesTest,
    ::testing::Values(AuthoritiesCase{"SystemsOwnBundleAndHashedFolder", true, false, false, false},
                      AuthoritiesCase{"FolderOtherThanTheSystems", true, true, false, true},
                      AuthoritiesCase{"BundleOtherThanTheSystems", true, false, true, true},
                      AuthoritiesCase{"FolderWithoutHashedNames", false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemAuthoritiesFromEnvironmentTest, VariablesNameTheLocationsElseTheBuiltInOnesDo) {
  {
    test::ScopedEnvironment fileVariable(X509_get_default_cert_file_env(), "/elsewhere/ca.pem");
    // No value for the folder while the file has one: each location falls back by itself.
    test::ScopedEnvironment folderVariable(X509_get_default_cert_dir_env(), std::nullopt);
    const auto named = SystemAuthorities::fromEnvironment();
    EXPECT_EQ(named.file, "/elsewhere/ca.pem");
    EXPECT_EQ(named.folder, X509_get_default_cert_dir());
    // The built-in file stays OpenSSL's default although the variable names another, so the two
    // can still be told apart.
    EXPECT_EQ(named.builtInFile, X509_get_default_cert_file());
  }
}

}  // namespace
}  // namespace vx
