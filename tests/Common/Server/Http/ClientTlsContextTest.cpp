#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vx
