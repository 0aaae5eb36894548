#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Backend/Service/AutoupdateHolder.h"
#include "Backend/Service/ServiceWaiters.h"
#include "tests/Backend/AutoUpdate/AutoupdateFixture.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

using AutoupdatesStream = test::ClientStream<SingleAutoUpdate>;

// The stream on the in-process dispatch server, fed as the auto-updater feeds
// it: the shared holder first, then a wake-up. The holder is never cleared,
// so every test uses git versions of its own.
class AutoupdatesHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.started()); }
  void TearDown() override { server_.stop(); }

  // An update whose file names tell which one it is.
  NewAutoUpdate update(const std::string& gitVersion, const std::string& files) const {
    const auto downloads = container() / "UpdateDownloads";
    return {downloads / ("feed " + files), downloads / ("installer " + files), gitVersion,
            "23.253.4"};
  }
  static void handOver(const NewAutoUpdate& update) {
    AutoupdateHolder::shared().setLastUpdate(update);
    autoupdateWaiters()->notifyAll();
  }
  static std::string fileURL(const std::filesystem::path& path) {
    std::string text = "file://";
    for (const char c : path.string()) {
      text += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    return text;
  }
  // The message of `update` as the ES client must receive it.
  static void expectMessageOf(const std::optional<SingleAutoUpdate>& message,
                              const NewAutoUpdate& update) {
    ASSERT_TRUE(message) << "no message for " << update.gitVersion;
    EXPECT_EQ(message->jwtfile(), fileURL(update.jwtFile));
    EXPECT_EQ(message->updatefile(), fileURL(update.updateFile));
    EXPECT_EQ(message->resultjsonfile(), (container() / "autoupdateResult.json").string());
  }
  static std::filesystem::path container() { return "/tmp/vx autoupdates container"; }
  // Opens a new subscription on the server.
  auto subscription() {
    return [this](grpc::ClientContext& context) {
      return stub_->GetAutoupdates(&context, GetAutoupdatesParams());
    };
  }

  test::ScopedEnvironment containerSetting_{"CORVEXA_CONTAINER_DIR", container().string()};
  testing::LogLinesCapture log_;
  test::DispatchServer server_;
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
};

// Runs first in its process: the holder is still empty.
TEST_F(AutoupdatesHandlerTest, SendsEachNewGitVersionOnceAndNothingWhileNoneIsPending) {
  ASSERT_FALSE(AutoupdateHolder::shared().lastUpdate()) << "run this test in a fresh process";
  AutoupdatesStream stream(subscription());
  // A wake-up with nothing pending sends nothing: the first message read is
  // the one of the first update stored.
  autoupdateWaiters()->notifyAll();
  const auto first = update("git-first", "a");
  handOver(first);
  expectMessageOf(stream.next(), first);

  // The same git version again, with new files: nothing; a new one: sent.
  handOver(update("git-first", "b"));
  const auto second = update("git-second", "c");
  handOver(second);
  expectMessageOf(stream.next(), second);
}

TEST_F(AutoupdatesHandlerTest, NewSubscriberGetsThePendingUpdateAtOnceAndEachStreamItsOwn) {
  const auto pending = update("git-pending", "a");
  handOver(pending);
  AutoupdatesStream early(subscription());
  expectMessageOf(early.next(), pending);

  // Also after an earlier subscriber has received it, with the newest files.
  const auto newerFiles = update("git-pending", "b");
  handOver(newerFiles);
  AutoupdatesStream late(subscription());
  expectMessageOf(late.next(), newerFiles);

  const auto next = update("git-next", "c");
  handOver(next);
  expectMessageOf(early.next(), next);
  expectMessageOf(late.next(), next);
}

TEST_F(AutoupdatesHandlerTest, NoContainerEndsTheStreamWithNoAppDir) {
  handOver(update("git-no-container", "a"));
  test::ScopedEnvironment noContainer("CORVEXA_CONTAINER_DIR", "/dev/null/container");
  AutoupdatesStream stream(subscription());
  EXPECT_FALSE(stream.next());
  const grpc::Status status = stream.finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "No AppDir");
}

// A client that has left is noticed only through the send of a new update;
// the other streams go on receiving.
TEST_F(AutoupdatesHandlerTest, ClientLeavingIsNoticedAtTheNextSendWhileOthersStillReceive) {
  const auto pending = update("git-before-leaving", "a");
  handOver(pending);
  AutoupdatesStream leaving(subscription());
  AutoupdatesStream staying(subscription());
  expectMessageOf(leaving.next(), pending);
  expectMessageOf(staying.next(), pending);
  leaving.cancel();
  EXPECT_EQ(leaving.finish().error_code(), grpc::StatusCode::CANCELLED);
  EXPECT_EQ(log_.count("Error sending autoupdate: "), 0u);

  // The server learns of the cancel on its own time: a write it takes before
  // that still succeeds. So new updates go out until a send to the left
  // stream fails, and the staying stream receives every one of them.
  int handedOver = 0;
  EXPECT_TRUE(test::eventually([&] {
    const auto after = update("git-after-leaving-" + std::to_string(handedOver++), "b");
    handOver(after);
    expectMessageOf(staying.next(), after);
    return log_.count("Error sending autoupdate: ") > 0;
  }));

  // The left stream ends at this wake-up and sends nothing more.
  const auto failures = log_.count("Error sending autoupdate: ");
  const auto last = update("git-last", "c");
  handOver(last);
  expectMessageOf(staying.next(), last);
  EXPECT_EQ(log_.count("Error sending autoupdate: "), failures);
}

}  // namespace
}  // namespace vx
