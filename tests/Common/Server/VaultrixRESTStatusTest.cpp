/*
 * Checks how VaultrixREST reads the system status and the sync folder list, and how it fetches a
 * websocket address and pings with its token. Each test scripts XML replies on the fake server,
 * runs the call through a FakeServerClient and compares the parsed fields or the error's class and
 * text. The recorded requests then show which form fields were sent and how often a failing call
 * was repeated.
 */
#include <gtest/gtest.h>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::Fault;
using testing::serverErrorOf;
using Case = ServerError::Case;

// The framework builds a new fixture for each test, so request counts start at zero.
class VaultrixRESTStatusTest : public ::testing::Test {
 protected:
  FakeVaultrixServer server;
};

TEST_F(VaultrixRESTStatusTest, SystemStatusIsReadIntoItsFields) {
  server.reply("/core/getsystemstatus",
               "<xml><status><appversion>23.232</appversion><realtimeenabled>1</realtimeenabled>"
               "<sharemode>2</sharemode><OS>Linux</OS></status></xml>");
  FakeServerClient client(server);
  const auto status =
      client.run<VXSystemStatus>([](VaultrixREST& rest) { return rest.getSystemStatus(); });
  EXPECT_EQ(status.appVersion, "23.232");
  // A flag of 1 becomes a bool and the share mode a number, while the version and the system name
  // stay text.
  EXPECT_TRUE(status.realTimeEnabled);
  EXPECT_EQ(status.shareMode, 2);
  EXPECT_EQ(status.os, "Linux");
  EXPECT_EQ(server.requestsTo("/core/getsystemstatus").at(0).method, "POST");
}

TEST_F(VaultrixRESTStatusTest, SystemStatusFailures) {
  // The first row is well-formed but lacks the expected structure, and its body is repeated in the
  // error. The last two hold broken UTF-8: 0xff cannot occur in it at all, and 0xc3 needs a
  // continuation byte after it, which "(" is not. Their error text ends before the body, so the
  // invalid bytes do not reach the message.
  const std::vector<std::tuple<FakeReply, Case, std::string>> rows = {
      {FakeReply::xml("<status/>"), Case::OtherError,
       "Failed getting system status for websocket check. Invalid XML: <status/>"},
      {FakeReply::xml("", 503), Case::RetryableError, "503 SERVICE_UNAVAILABLE"},
      // Bytes that are no UTF-8 in a reply that declares no other encoding
      // are no XML: such a display name, stored as a setting, would make
      // every settings reply of the domain unreadable to its clients.
      {FakeReply::xml("<xml><status><displayname>Al\xffice</displayname><realtimeenabled>1"
                      "</realtimeenabled></status></xml>"),
       Case::OtherError, "Failed getting system status for websocket check. Invalid XML: "},
      {FakeReply::xml("<xml><status><OS a=\"\xc3(\"/></status></xml>"), Case::OtherError,
       "Failed getting system status for websocket check. Invalid XML: "},
  };
  for (const auto& [reply, errorCase, text] : rows) {
    server.reply("/core/getsystemstatus", reply);
    FakeServerClient client(server, 1);
    const auto error = serverErrorOf([&] {
      client.run<VXSystemStatus>([](VaultrixREST& rest) { return rest.getSystemStatus(); });
    });
    ASSERT_TRUE(error) << reply.body;
    EXPECT_EQ(error->errorCase(), errorCase);
    EXPECT_EQ(error->desc(), text);
  }
  // One term for each row. The client may retry once, so the 503 counts 2, while the unreadable
  // replies are not repeated and count 1 each.
  EXPECT_EQ(server.requestCount("/core/getsystemstatus"), 1u + 2u + 1u + 1u);
}

// A reply in the encoding it declares is read, its texts in UTF-8.
TEST_F(VaultrixRESTStatusTest, ADeclaredEncodingIsReadAsUtf8) {
  server.reply("/core/getsystemstatus",
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xml><status><displayname>Caf\xe9"
               "</displayname></status></xml>");
  FakeServerClient client(server);
  const auto status =
      client.run<VXSystemStatus>([](VaultrixREST& rest) { return rest.getSystemStatus(); });
  // The single byte 0xe9 of ISO-8859-1 comes out as the two UTF-8 bytes 0xc3 0xa9.
  EXPECT_EQ(status.displayName, "Caf\xc3\xa9");
}

TEST_F(VaultrixRESTStatusTest, SyncFolderListSendsEveryPath) {
  server.reply("/app/sync/getsyncfolderlist",
               "<syncfolders><meta><allowsync>1</allowsync></meta><syncfolder><name>/EXTERNAL/a"
               "</name><statusset>server,12;local,7</statusset></syncfolder></syncfolders>");
  FakeServerClient client(server);
  // The empty list is the border case: it still sends a request, with count 0 and no path field.
  const std::vector<std::vector<std::string>> pathLists = {{},
                                                           {"/EXTERNAL/a", "/EXTERNAL/b", "/c"}};
  for (const auto& paths : pathLists) {
    const auto list = client.run<SyncFolderList>(
        [paths](VaultrixREST& rest) { return rest.getSyncFolderList(paths); });
    ASSERT_EQ(list.folders.size(), 1u);
    EXPECT_EQ(list.folders[0].statusset.description(), "server,12;local,7");
  }
  const auto requests = server.requestsTo("/app/sync/getsyncfolderlist");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].formValue("count"), "0");
  EXPECT_EQ(requests[0].formValue("path1"), std::nullopt);
  EXPECT_EQ(requests[0].formValue("v"), "1");
  EXPECT_EQ(requests[0].formValue("skipsyncwithevents"), "1");
  EXPECT_EQ(requests[1].formValue("count"), "3");
  // Paths are numbered from 1, so the third of three paths is path3.
  EXPECT_EQ(requests[1].formValue("path3"), "/c");
  EXPECT_EQ(requests[1].formValue("userid"), std::nullopt);
}

TEST_F(VaultrixRESTStatusTest, SyncFolderListRefusals) {
  // A message in the meta element makes the reply a refusal; without a meta element the reply is
  // taken as invalid XML and repeated in the text. Both rows hold a syncfolder element, which does
  // not make either acceptable.
  const std::vector<std::tuple<std::string, Case, std::string>> rows = {
      {"<syncfolders><meta><message>Bad Account</message></meta><syncfolder/></syncfolders>",
       Case::NonRetryableError, "Bad user name or count(paths)>200"},
      {"<syncfolders><syncfolder/></syncfolders>", Case::OtherError,
       "Failed getting syncable directories. Invalid XML: "
       "<syncfolders><syncfolder/></syncfolders>"},
  };
  for (const auto& [reply, errorCase, text] : rows) {
    server.reply("/app/sync/getsyncfolderlist", reply);
    FakeServerClient client(server);
    const auto error = serverErrorOf([&] {
      client.run<SyncFolderList>([](VaultrixREST& rest) { return rest.getSyncFolderList({"/a"}); });
    });
    ASSERT_TRUE(error) << reply;
    EXPECT_EQ(error->errorCase(), errorCase);
    EXPECT_EQ(error->desc(), text);
  }
  // One request for each row: neither failure is repeated.
  EXPECT_EQ(server.requestCount("/app/sync/getsyncfolderlist"), 2u);
}

TEST_F(VaultrixRESTStatusTest, WebSocketAddressAndTokenAreFetchedAndAPingSent) {
  server.reply("/core/rtmconnect",
               "<rtm_connect><rtm><rtm_url>wss://127.0.0.1/ws</rtm_url><rtm_token>tok</rtm_token>"
               "</rtm></rtm_connect>");
  server.reply("/core/rtmping", commandReply("1"));
  FakeServerClient client(server);
  const auto info =
      client.run<WebSocketInfo>([](VaultrixREST& rest) { return rest.getRTMConnect(); });
  EXPECT_EQ(info.url, "wss://127.0.0.1/ws");
  EXPECT_EQ(info.token, "tok");
  EXPECT_EQ(server.requestsTo("/core/rtmconnect").at(0).method, "GET");

  // The ping is wrapped in a coroutine that returns a value for run. The token from the connect
  // reply is captured by value and goes back to the server as clientid.
  client.run<bool>([token = info.token](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
    co_await rest.getRTMPingInternal(token, "ping-1");
    co_return true;
  });
  const auto ping = server.requestsTo("/core/rtmping").at(0);
  // Compares the whole form, so an extra field or another order fails as well.
  EXPECT_EQ(ping.form, (std::vector<std::pair<std::string, std::string>>{
                           {"op", "rtmping"}, {"clientid", "tok"}, {"pingid", "ping-1"}}));
}

TEST_F(VaultrixRESTStatusTest, APingFailsWhenTheReplySaysSoOrIsNoCommand) {
  // A refusal joins the message and the result into its text; a reply without a command is invalid
  // XML instead.
  const std::vector<std::tuple<std::string, Case, std::string>> rows = {
      {commandReply("0", "unknown client"), Case::NonRetryableError,
       "rtmping refused: unknown client - result 0"},
      {"<commands/>", Case::OtherError, "Failed getting rtmping. Invalid XML: <commands/>"},
  };
  for (const auto& [reply, errorCase, text] : rows) {
    server.reply("/core/rtmping", reply);
    FakeServerClient client(server);
    const auto error = serverErrorOf([&] {
      client.run<bool>([](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
        co_await rest.getRTMPingInternal("tok", "p");
        co_return true;
      });
    });
    ASSERT_TRUE(error) << reply;
    EXPECT_EQ(error->errorCase(), errorCase);
    EXPECT_EQ(error->desc(), text);
  }
}

TEST_F(VaultrixRESTStatusTest, APingIsNeverRepeated) {
  server.reply("/core/rtmping", FakeReply::xml("", 503));
  // The client is permitted three retries, so the single request below shows that the ping itself
  // stays outside the retry loop.
  FakeServerClient client(server, 3);
  const auto error = serverErrorOf([&] {
    client.run<bool>([](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
      co_await rest.getRTMPingInternal("tok", "p");
      co_return true;
    });
  });
  ASSERT_TRUE(error);
  // The 503 keeps its retryable class although nothing is repeated, so a caller can tell it from a
  // refusal.
  EXPECT_EQ(error->errorCase(), Case::RetryableError);
  EXPECT_EQ(server.requestCount("/core/rtmping"), 1u);
}

}  // namespace
}  // namespace vx
