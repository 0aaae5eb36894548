#include <gtest/gtest.h>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::serverErrorOf;
using Case = ServerError::Case;

constexpr const char* commandsPath = "/core/getrmccommands";
constexpr const char* registerPath = "/core/registerclientforrmc";
constexpr const char* accessPath = "/core/requestdeviceaccess";

class VaultrixRESTRemoteManagementTest : public ::testing::Test {
 protected:
  std::vector<RMCCommand> fetch(FakeServerClient& client) {
    return client.run<std::vector<RMCCommand>>(
        [](VaultrixREST& rest) { return rest.getRMCCommands(); });
  }
  void registerDevice(FakeServerClient& client) {
    client.run<bool>([](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
      co_await rest.registerDeviceForRMC();
      co_return true;
    });
  }
  SingleUiEvent::DevAuthRequiredType requestAccess(FakeServerClient& client) {
    return client.run<SingleUiEvent::DevAuthRequiredType>(
        [](VaultrixREST& rest) { return rest.requestDeviceAccess(); });
  }
  FakeVaultrixServer server;
};

TEST_F(VaultrixRESTRemoteManagementTest, CommandsAreFetchedAndAcknowledged) {
  server.reply(commandsPath,
               "<xml><rmc_command><rid>11</rid><remote_command_id>4</remote_command_id>"
               "<payload>p</payload></rmc_command><rmc_command><rid>12</rid></rmc_command></xml>");
  server.reply("/core/ackrmccommands", commandReply("1"));
  FakeServerClient client(server);
  const auto commands = fetch(client);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].remote_command_id, "4");
  EXPECT_EQ(commands[1].payload, "<null>");
  EXPECT_EQ(server.requestsTo(commandsPath).at(0).formValue("remote_client_id"), "rmc-1");

  const bool confirmed = client.run<bool>(
      [commands](VaultrixREST& rest) { return rest.ackRMCCommandsInternal(commands); });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(server.requestsTo("/core/ackrmccommands").at(0).formValue("command_rids"), "11#12");
}

TEST_F(VaultrixRESTRemoteManagementTest, AcknowledgementWithoutCommandsOrRefused) {
  FakeServerClient client(server);
  EXPECT_TRUE(client.run<bool>([](VaultrixREST& rest) { return rest.ackRMCCommandsInternal({}); }));
  EXPECT_EQ(server.requestCount("/core/ackrmccommands"), 0u);
  server.reply("/core/ackrmccommands", commandReply("0"));
  const std::vector<RMCCommand> one{RMCCommand{"5"}};
  EXPECT_FALSE(
      client.run<bool>([one](VaultrixREST& rest) { return rest.ackRMCCommandsInternal(one); }));
}

TEST_F(VaultrixRESTRemoteManagementTest, FetchingRetriesWithWaitsAfterEachFailure) {
  server.reply(commandsPath, FakeReply::xml("", 503));
  FakeServerClient client(server, 3);
  const auto error = serverErrorOf([&] { fetch(client); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::RetryableError);
  EXPECT_EQ(error->desc(), "503 SERVICE_UNAVAILABLE");
  EXPECT_EQ(server.requestCount(commandsPath), 4u);
  EXPECT_EQ(client.delaySeconds(), (std::vector<std::uint64_t>{1, 2, 4}));
}

TEST_F(VaultrixRESTRemoteManagementTest, RegistrationRetriesWithoutAWaitBeforeTheLast) {
  server.reply(registerPath, FakeReply::xml("", 503));
  FakeServerClient client(server, 3);
  EXPECT_TRUE(serverErrorOf([&] { registerDevice(client); }));
  EXPECT_EQ(server.requestCount(registerPath), 4u);
  EXPECT_EQ(client.delaySeconds(), (std::vector<std::uint64_t>{2, 4}));

  FakeVaultrixServer other;
  other.replySequence(registerPath, {FakeReply::xml("", 503), FakeReply::xml(commandReply("1"))});
  FakeServerClient once(other, 1);
  registerDevice(once);
  EXPECT_EQ(other.requestCount(registerPath), 2u);
  EXPECT_TRUE(once.delaySeconds().empty());
}

TEST_F(VaultrixRESTRemoteManagementTest, SessionErrorReauthenticatesOnlyWhenFetching) {
  server.reply(commandsPath, FakeReply::xml("", 401));
  server.reply("/core/loginguest", commandReply("1"));
  server.reply(registerPath, FakeReply::xml("", 401));
  FakeServerClient client(server, 3);
  const auto fetchError = serverErrorOf([&] { fetch(client); });
  ASSERT_TRUE(fetchError);
  EXPECT_EQ(fetchError->errorCase(), Case::SessionError);
  EXPECT_EQ(server.requestCount(commandsPath), 2u);
  EXPECT_EQ(server.requestCount("/core/loginguest"), 1u);

  const auto registerError = serverErrorOf([&] { registerDevice(client); });
  ASSERT_TRUE(registerError);
  EXPECT_EQ(registerError->errorCase(), Case::SessionError);
  EXPECT_EQ(server.requestCount(registerPath), 1u);
  EXPECT_EQ(server.requestCount("/core/loginguest"), 1u);
}

TEST_F(VaultrixRESTRemoteManagementTest, RegistrationResults) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {commandReply("1"), std::nullopt},
      {"<commands/>", "Result XML element not found"},
      {commandReply("3", "busy"), "busy - result 3"},
      {commandReply("3"), "result 3"},
  };
  for (const auto& [reply, text] : cases) {
    server.reply(registerPath, reply);
    FakeServerClient client(server, 0);
    const auto error = serverErrorOf([&] { registerDevice(client); });
    EXPECT_EQ(error.has_value(), text.has_value()) << reply;
    if (error && text) {
      EXPECT_EQ(error->desc(), *text) << reply;
    }
  }
}

TEST_F(VaultrixRESTRemoteManagementTest, DeviceAccessAnswers) {
  server.replySequence(accessPath,
                       {FakeReply::xml(commandReply("1")), FakeReply::xml(commandReply("2")),
                        FakeReply::xml(commandReply("3", "denied"))});
  FakeServerClient client(server, 0);
  EXPECT_EQ(requestAccess(client), SingleUiEvent::DEV_AUTH_REQUIRED_TYPE_USER_APPROVAL);
  EXPECT_EQ(requestAccess(client), SingleUiEvent::DEV_AUTH_REQUIRED_TYPE_ADMIN_APPROVAL);
  const auto error = serverErrorOf([&] { requestAccess(client); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->desc(), "denied - result 3");
  EXPECT_EQ(server.requestsTo(accessPath).at(0).formValue("userid"), "alice");
}

TEST_F(VaultrixRESTRemoteManagementTest, DeviceAccessRetryableTextCarriesTheMessage) {
  server.reply(accessPath, FakeReply::xml(commandReply("0", "later"), 503));
  FakeServerClient client(server, 0);
  const auto error = serverErrorOf([&] { requestAccess(client); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->desc(), "503 SERVICE_UNAVAILABLE: later");
}

}  // namespace
}  // namespace vx
