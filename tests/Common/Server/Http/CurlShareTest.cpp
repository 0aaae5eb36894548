#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Common/Server/Http/HttpSession.h"
#include "tests/Common/Server/Http/SessionRequests.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using testing::FakeVaultrixServer;

constexpr auto kPatience = test::kReplyPatience;

// The state (as /proc/net/tcp spells it: "01" established, "08" close-wait)
// of this process's TCP socket from `localPort` to `remotePort`, if it has one.
std::optional<std::string> socketState(int localPort, int remotePort) {
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    auto portOf = [](const std::string& address) {
      return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
    };
    if (portOf(local) == localPort && portOf(remote) == remotePort) return state;
  }
  return std::nullopt;
}

// The client port of the request, as the server saw it; 0 without a 200 reply.
int fetch(HttpSession& session, const FakeVaultrixServer& server) {
  std::promise<HttpResult> done;
  session.start(test::getOf(server, "/status.php"),
                [&done](HttpResult result) { done.set_value(std::move(result)); });
  auto reply = done.get_future();
  if (!test::answered(reply)) return 0;
  return server.requests().back().remotePort;
}

TEST(CurlShareTest, AConnectionTheServerClosesIsClosedHereTooAndTheNextRequestOpensAnother) {
  FakeVaultrixServer server;
  server.reply("/status.php", "{}");
  HttpSession session = test::plainSession();

  const int first = fetch(session, server);
  ASSERT_NE(first, 0);
  // Kept alive while the server keeps it.
  EXPECT_EQ(fetch(session, server), first);

  // The fake server closes a connection idle for a second.
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::optional<std::string> state = socketState(first, server.port());
  while (state && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state = socketState(first, server.port());
  }
  EXPECT_EQ(state, std::nullopt) << "the client's end stayed in state " << state.value_or("");

  const int next = fetch(session, server);
  EXPECT_NE(next, 0);
  EXPECT_NE(next, first);
}

}  // namespace
}  // namespace vx
