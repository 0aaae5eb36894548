/*
 * Plants a password and a session cookie and checks that neither reaches the log while the caller
 * still gets the password. The fixture switches logging to verbose, stores the cookie in the
 * client and captures the lines. Each test sends a series of replies that echo the password
 * through runAll, looks at the outcomes, and ends by searching the captured lines with
 * expectNoSecretLogged. One test covers calls that send the password, the other calls that read
 * it.
 */
#include <gtest/gtest.h>

#include "tests/Common/Server/Sharing/SharingCallCases.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::Fault;

// Any spelling of the planted password (as sent, XML-escaped or
// percent-encoded) contains this core.
constexpr const char* kPlanted = "Planted-Secret&4\"2";
// It ends before the ampersand because spellings differ from there on: & may turn into &amp; or
// %26, while letters and the hyphen stay as they are.
constexpr const char* kCore = "Planted-Secret";
constexpr const char* kCookie = "Cookie-Secret-77";

// The two replies escape the same password differently: here the quote stays plain, in the refused
// one it is &quot;. Masking has to cope with both.
const std::string kEchoed = testing::commandReplyWith("1", "Planted-Secret&amp;4\"2");
const std::string kEchoedRefused = testing::commandReplyWith("0", "Planted-Secret&amp;4&quot;2");

class VaultrixRESTSharingSecretsTest : public ::testing::Test {
 protected:
  VaultrixRESTSharingSecretsTest() {
    // Verbose is needed so that the most detailed lines are captured and searched as well.
    setMinimumLogSeverity(LogLevel::verbose);
    client->cookieStorage->setCookie(
        *HTTPCookie::fromSetCookie(std::string("sid=") + kCookie, server.baseURL() + "/"));
  }
  ~VaultrixRESTSharingSecretsTest() override { setMinimumLogSeverity(saved_); }

  // Runs `call` once per reply; each reply answers every try of that run.
  std::vector<std::string> runAll(const std::string& path, const std::vector<FakeReply>& replies,
                                  const std::function<std::string()>& call) {
    std::vector<std::string> outcomes;
    for (const FakeReply& reply : replies) {
      // A new reply for the path takes over from the one before, and the outcomes keep the order
      // of the replies. Tests rely on this when they pick an outcome by position.
      server.reply(path, reply);
      outcomes.push_back(call());
    }
    return outcomes;
  }

  // Only the coroutine is filled in, because outcomeOf is used here just to run it and turn its
  // result into text: "ok " plus the returned string, or the error.
  std::string run(std::function<boost::asio::awaitable<std::string>(VaultrixREST&)> call) {
    testing::SharingCallCase sharingCall;
    sharingCall.run = std::move(call);
    return testing::outcomeOf(client, sharingCall);
  }

  void expectNoSecretLogged() {
    // Without this check an empty capture would pass, since the loop would have nothing to search.
    EXPECT_FALSE(log.lines().empty());
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.find(kCore), std::string::npos) << line;
      EXPECT_EQ(line.find(kCookie), std::string::npos) << line;
    }
  }

  // The server has to be declared before the client, because members are built in this order and
  // the client takes the server.
  FakeVaultrixServer server;
  FakeServerClient client{server, 3};
  testing::LogLinesCapture log;

 private:
  // Member initializers run before the constructor body, so this holds the level from before it
  // was set to verbose, and the destructor can put it back.
  LogLevel saved_ = minimumLogSeverity();
};

// The order matters to the tests: the first reply is the accepted one and the fifth, at index 4,
// is the refusal with status 404. The rest add other statuses, a broken HTML page with the
// unescaped password, and a very long reply.
std::vector<FakeReply> echoingReplies() {
  return {FakeReply::xml(kEchoed), FakeReply::xml(kEchoedRefused),
          FakeReply::xml(kEchoedRefused, 400), FakeReply::xml(kEchoedRefused, 500),
          FakeReply::xml(kEchoedRefused, 404),
          FakeReply::xml(std::string("<html>oops ") + kPlanted, 500),
          // A long reply is masked as well, and in one pass.
          FakeReply::xml(
              testing::commandReplyWith("0", std::string(300000, 'x') + "Planted-Secret&amp;4\"2"),
              500)};
}

boost::asio::awaitable<std::string> setAccess(VaultrixREST& rest) {
  SetAllowPublicAccess params{"s1", true, true, std::nullopt, false, kPlanted};
  CommandResult reply = co_await rest.queuedSetAllowPublicAccess(params);
  co_return reply.message;
}

boost::asio::awaitable<std::string> updateShare(VaultrixREST& rest) {
  std::string shareId = "s1";
  std::optional<ShareToSetParams> params = ShareToSetParams{};
  params->sharePassword = kPlanted;
  ShareResp reply = co_await rest.queuedUpdateShare(shareId, params);
  // A reply without meta, or with meta but no message, gives an empty string instead of failing.
  co_return reply.meta ? reply.meta->message.value_or("") : "";
}

boost::asio::awaitable<std::string> sharePassword(VaultrixREST& rest) {
  std::string shareId = "s1";
  CommandResult reply = co_await rest.queuedGetSharePassword(shareId);
  co_return reply.message;
}

boost::asio::awaitable<std::string> randomPassword(VaultrixREST& rest) {
  CommandResult reply = co_await rest.queuedGetRandomPassword();
  co_return reply.message;
}

TEST_F(VaultrixRESTSharingSecretsTest, APasswordThatWasSentNeverReachesTheLog) {
  const auto outcomes =
      runAll("/core/setallowpublicaccess", echoingReplies(), [this] { return run(setAccess); });
  EXPECT_EQ(outcomes.front(), std::string("ok ") + kPlanted);
  // The password stands in two elements here, so masking only the message would not be enough.
  const std::string echoedUpdate =
      "<shares><meta><message>Planted-Secret&amp;4\"2</message></meta>"
      "<sharepassword>Planted-Secret&amp;4\"2</sharepassword></shares>";
  std::vector<FakeReply> updates = echoingReplies();
  updates.push_back(FakeReply::xml(echoedUpdate));
  const auto updated = runAll("/core/updateshare", updates, [this] { return run(updateShare); });
  EXPECT_EQ(updated.back(), std::string("ok ") + kPlanted);
  expectNoSecretLogged();
  // The public-access lines name the share and its four flags.
  EXPECT_EQ(log.count("Failed setAllowPublicAccess SetAllowPublicAccess(shareId: \"s1\", "
                      "allowPublicAccess: true, allowPublicUpload: true, allowPublicViewOnly: "
                      "none, allowPublicUploadOnly: false). Error: ***"),
            1u);
}

TEST_F(VaultrixRESTSharingSecretsTest, AReadPasswordNeverReachesTheLog) {
  for (const char* path : {"/core/getsharepassword", "/core/getrandompassword"}) {
    // Both are plain functions of the same type, so the choice yields a function pointer that the
    // lambda can copy.
    auto call = std::string(path) == "/core/getsharepassword" ? sharePassword : randomPassword;
    const auto outcomes = runAll(path, echoingReplies(), [this, call] { return run(call); });
    // The caller still gets the password; only the log lines hide it.
    EXPECT_EQ(outcomes.front(), std::string("ok ") + kPlanted) << path;
    // For the 404 reply the message becomes the error text, so the caller sees the password here
    // as well.
    EXPECT_EQ(outcomes[4], std::string("CustomError: ") + kPlanted) << path;
  }
  expectNoSecretLogged();
  // Only the message content is masked; the rest of the reply stays readable in the log.
  EXPECT_EQ(log.count("getSharePassword: <commands><command><type>type</type><result>1</result>"
                      "<message>***</message>"),
            1u);
}

}  // namespace
}  // namespace vx
