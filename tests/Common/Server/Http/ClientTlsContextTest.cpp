#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Common/Server/Http/ClientTlsContext.h"
#include "Common/Server/Http/HttpSession.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

// Each test sets the extra CA file it needs; the one of the process comes back after it.
class ClientTlsContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpSession::setAdditionalCertificateAuthorityFile(testing::FakeVaultrixServer::caFile());
  }
  void TearDown() override { HttpSession::setAdditionalCertificateAuthorityFile(previous_); }

  const std::optional<std::string> previous_ = HttpSession::additionalCertificateAuthorityFile();
};

TEST_F(ClientTlsContextTest, ConnectionsShareOneContextWhileTheExtraAuthorityStaysTheSame) {
  boost::system::error_code error;
  auto first = ClientTlsContext::shared(error);
  ASSERT_FALSE(error) << error.message();
  auto second = ClientTlsContext::shared(error);
  EXPECT_EQ(first, second);

  HttpSession::setAdditionalCertificateAuthorityFile(std::nullopt);
  auto withoutExtra = ClientTlsContext::shared(error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_NE(withoutExtra, first) << "another trust, another context";
}

TEST_F(ClientTlsContextTest, AContextNobodyHoldsIsNotKept) {
  boost::system::error_code error;
  std::weak_ptr<boost::asio::ssl::context> released = ClientTlsContext::shared(error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_TRUE(released.expired());
}

TEST_F(ClientTlsContextTest, AnExtraAuthorityThatCannotBeLoadedFailsEveryConnectionUntilMended) {
  test::TemporaryFolder folder;
  const auto broken = folder.path() / "broken.pem";
  std::ofstream(broken) << "not a certificate\n";
  HttpSession::setAdditionalCertificateAuthorityFile(broken.string());
  boost::system::error_code error;
  auto failed = ClientTlsContext::shared(error);
  EXPECT_TRUE(error);
  boost::system::error_code again;
  auto failedAgain = ClientTlsContext::shared(again);
  EXPECT_TRUE(again) << "a failed context is never handed to the next connection";
  EXPECT_NE(failed, failedAgain);

  HttpSession::setAdditionalCertificateAuthorityFile(testing::FakeVaultrixServer::caFile());
  boost::system::error_code mended;
  auto working = ClientTlsContext::shared(mended);
  EXPECT_FALSE(mended) << mended.message();
}

// The system's authorities as OpenSSL's variables name them, with no extra CA
// file: the test CA stands for the system's, in a folder under its hashed
// name, as a file, or both.
struct SystemAuthoritiesCase {
  const char* name;
  bool folderHoldsItHashed;
  bool fileVariableNamesIt;
  // Whether every authority is parsed when the context is made, rather than
  // looked up in the folder when a handshake needs it.
  bool loadedAtOnce;
};

class ClientTlsContextSystemAuthoritiesTest
    : public ::testing::TestWithParam<SystemAuthoritiesCase> {
 protected:
  void SetUp() override { HttpSession::setAdditionalCertificateAuthorityFile(std::nullopt); }
  void TearDown() override { HttpSession::setAdditionalCertificateAuthorityFile(previous_); }

  const std::optional<std::string> previous_ = HttpSession::additionalCertificateAuthorityFile();

  static X509* readCertificate(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    X509* certificate = in == nullptr ? nullptr : PEM_read_X509(in, nullptr, nullptr, nullptr);
    if (in != nullptr) std::fclose(in);
    return certificate;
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

TEST_P(ClientTlsContextSystemAuthoritiesTest, TrustsTheSystemsAuthoritiesWhereverTheyAre) {
  const auto& param = GetParam();
  const std::string caFile = testing::FakeVaultrixServer::caFile();
  X509* ca = readCertificate(caFile);
  ASSERT_NE(ca, nullptr);
  test::TemporaryFolder folder;
  std::filesystem::create_directories(folder.path() / "certs");
  std::ofstream(folder.path() / "certs" / "README") << "not a certificate\n";
  if (param.folderHoldsItHashed) {
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(ca));
    std::filesystem::copy_file(caFile, folder.path() / "certs" / hashed);
  }
  test::ScopedEnvironment folderVariable(X509_get_default_cert_dir_env(),
                                         (folder.path() / "certs").string());
  test::ScopedEnvironment fileVariable(
      X509_get_default_cert_file_env(),
      param.fileVariableNamesIt ? std::optional<std::string>(caFile) : std::nullopt);

  boost::system::error_code error;
  auto context = ClientTlsContext::make(error);
  ASSERT_FALSE(error) << error.message();
  const int loaded =
      sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context.native_handle())));
  EXPECT_EQ(loaded > 0, param.loadedAtOnce) << loaded << " authorities loaded at once";
  EXPECT_TRUE(verifies(context, ca));
  X509_free(ca);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ClientTlsContextSystemAuthoritiesTest,
    ::testing::Values(SystemAuthoritiesCase{"HashedFolderOnly", true, false, false},
                      SystemAuthoritiesCase{"FileNamedByItsVariable", false, true, true},
                      SystemAuthoritiesCase{"NamedFileBesideTheFolder", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
