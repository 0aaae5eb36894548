/*
 * Tests how commands that the server queues for a client are fetched, confirmed and carried out:
 * messages, blocking with removal of the domain, configuration and the sending of logs. Most tests
 * put a reply on the fake server and run a single cycle, whose failures reach the caller; a few
 * start the endless poller, which logs its failures and sleeps between cycles. Results are read
 * from the stored UI events, the domain registry, the log and the requests the server received.
 * Pollers outlive the test that starts them and read shared timings, so the clean-up has to quiet
 * them before the fixture's server and store go.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Backend/RemoteManagement/RMCCommandTask.h"
#include "Backend/Service/BackgroundTimings.h"
#include "Common/Utilities/CallTimeTracker.h"
#include "Platform/Executors.h"
#include "Platform/FileProviderDomainManager.h"
#include "Platform/FileProviderError.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeUploadReceiver.h"
#include "tests/fixtures/ZipArchiveEntries.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;
using Account = FakeVaultrixAccount;

constexpr const char* kCommandsPath = "/core/getrmccommands";
constexpr const char* kAckPath = "/core/ackrmccommands";

// An absent message and an empty one are different cases, hence the optional: the first leaves the
// element out, the second writes it empty.
struct Command {
  std::string rid;
  std::string id;
  std::optional<std::string> message;
  std::string payload;
};

// Rid, id and message go in unescaped and must be plain text. The payload sits in CDATA so that it
// can itself be XML, but it must not contain "]]>". An empty list gives "<xml></xml>", the reply
// without commands.
std::string commandsReply(const std::vector<Command>& commands) {
  std::string xml = "<xml>";
  for (const auto& c : commands) {
    xml +=
        "<rmc_command><rid>" + c.rid + "</rid><remote_command_id>" + c.id + "</remote_command_id>";
    if (c.message) xml += "<message>" + *c.message + "</message>";
    xml += "<payload><![CDATA[" + c.payload + "]]></payload></rmc_command>";
  }
  return xml + "</xml>";
}

// A result of "1" confirms the commands; with "0" the client must not run them.
std::string ackReply(bool confirmed) {
  return std::string("<commands><command><result>") + (confirmed ? "1" : "0") +
         "</result></command></commands>";
}

class RMCCommandTaskTest : public testing::LoginRoadFixture {
 protected:
  void SetUp() override {
    LoginRoadFixture::SetUp();
    domain_ = accountDomain(account, Setting::UsernamePassword,
                            {{Setting::COOKIES, Account::cookiesValue(1, "s0")}});
    // The registry has to know the domain, so that the blocking tests can watch it being removed
    // by name.
    registry_->addDomain({domain_.name(), "", true, ""});
    // The defaults are a server that confirms and has no commands; tests replace either reply
    // afterwards.
    server.reply(kAckPath, FakeReply::xml(ackReply(true)));
    server.reply(kCommandsPath, FakeReply::xml(commandsReply({})));
  }
  void TearDown() override {
    // Comes first, while the server can still hold and fail requests. A failed ASSERT inside
    // returns only from parkPollers, so the rest of the clean-up still runs.
    parkPollers();
    waitForTasks();
    backgroundTimings() = BackgroundTimings();
    LoginRoadFixture::TearDown();
  }

  // Starts a poller of the domain, as the service does.
  void startPoller(const Domain& domain) {
    // The call returns while the poller goes on in the background; the count tells parkPollers how
    // many polls it has to hold.
    RMCCommandTask::run(domain, connector());
    ++pollers_;
  }
  // A poller never ends, and after each cycle it reads its sleep from the
  // timings. One that would poll again while the tests run is held in its next
  // poll while its sleep is put back, then that poll fails, and the poller
  // goes to sleep for the long wait before its server and store are gone.
  void parkPollers() {
    // A poller with an interval of at least kPatience, such as the hour some tests set, is already
    // asleep for longer than they run. Only a short one, such as 10 ms, has to be caught.
    if (pollers_ == 0 || backgroundTimings().rmcPollInterval >= kPatience) return;
    server.reply(kCommandsPath, FakeReply::xml("", 500));
    // One hang for each poller: a held poller cannot ask again, so this many held requests mean
    // that each poller is caught.
    server.failNext(kCommandsPath, Fault::hang(), pollers_);
    ASSERT_TRUE(server.waitForHeld(kCommandsPath, pollers_, kPatience)) << "a poller stopped";
    waitForTasks();
    backgroundTimings().rmcPollInterval = BackgroundTimings().rmcPollInterval;
    // A turn of the worker threads orders the new sleep before the polls go on.
    waitForTasks();
    // Counted before the release, since a poll may fail right after it and would then be missing
    // from the difference.
    const std::size_t failed = log_.count("RMC command processing: ");
    server.releaseHangs();
    EXPECT_TRUE(eventually([&] {
      return log_.count("RMC command processing: ") >= failed + pollers_;
    })) << "a held poll did not fail";
  }

  std::shared_ptr<VaultrixREST> connector() {
    return run(Service::getConnector(domain_, settingsOf(domain_), false, 0, false));
  }
  void commands(const std::vector<Command>& list) {
    server.reply(kCommandsPath, FakeReply::xml(commandsReply(list)));
  }
  // One cycle without the poller's loop and sleep. A failure is thrown to the caller here, where
  // the poller would log it.
  void once() { run(RMCCommandTask::fetchAndProcessOnce(domain_, connector())); }
  // Gives the text of the failure, or "no failure" if the cycle ended normally.
  std::string failureOfOnce() {
    return failureText([this] { once(); });
  }
  // Reads the events recorded for domain_, in their order, so it also serves to check the order in
  // which commands ran.
  std::vector<std::string> shownMessages() {
    std::vector<std::string> shown;
    for (const auto& event : eventsOf(domain_, SingleUiEvent::SHOW_RMC_MESSAGE)) {
      shown.push_back(event.rmcmessage());
    }
    return shown;
  }
  bool stored(const Domain& domain) {
    const Domains all = run(Service::getDomains(true, true));
    for (const auto& d : all.domains()) {
      if (d.id() == domain.id()) return true;
    }
    return false;
  }
  // The condition is tried before the deadline is looked at, so it runs at least once, and it is
  // tried again about every 5 ms. It may run many times and should change nothing.
  template <class Condition>
  static bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // The account is built on the server, so the server is declared first and is destroyed after it.
  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
  Domain domain_;
  int pollers_ = 0;
};

TEST_F(RMCCommandTaskTest, AnEmptyReplyIsNotConfirmedAndFeedsTheTracker) {
  // Set before the start, because the poller reads its sleep after each cycle; otherwise the first
  // sleep could be the long default.
  backgroundTimings().rmcPollInterval = std::chrono::milliseconds(10);
  const auto tracker = run(CallTimeTracker::tracker(domain_.id()));
  startPoller(domain_);
  ASSERT_TRUE(eventually([&] { return server.requestCount(kCommandsPath) >= 3; }))
      << "the poller polls again after its interval";
  EXPECT_EQ(server.requestCount(kAckPath), 0u);
  // Even a cycle without commands feeds the call time, so the average has left its starting value.
  EXPECT_NE(tracker->values().callTimeAvgNanoseconds, CallTimeTracker::initialAverageNanoseconds);
}

TEST_F(RMCCommandTaskTest, ConfirmedCommandsRunInReplyOrderAndUnknownIdsAreWarnedOf) {
  // Ids are compared as exact text: "10000 " with its trailing blank and "010000" with its leading
  // zero are both unknown, neither trimmed nor read as numbers. Their place between valid commands
  // shows that an unknown id does not stop the rest.
  commands({{"1", "10000", "first", ""},
            {"2", "10000 ", "blank", ""},
            {"3", "010000", "zero", ""},
            {"4", "10008", "", ""},
            {"5", "10000", std::nullopt, ""},
            {"6", "10000", "", ""}});
  once();
  // One request confirms all six commands together.
  EXPECT_EQ(server.requestCount(kAckPath), 1u);
  // Only commands 1, 5 and 6 show a message. The absent one appears as "<null>", the empty one as
  // an empty text.
  EXPECT_EQ(shownMessages(), (std::vector<std::string>{"first", "<null>", ""}));
  EXPECT_EQ(log_.linesStartingWith("RMC command with unknown remote command id = "),
            (std::vector<std::string>{"RMC command with unknown remote command id = \"10000 \"",
                                      "RMC command with unknown remote command id = \"010000\""}));
  EXPECT_EQ(log_.count("mobileHideOpenWith not implemented"), 1u);
}

TEST_F(RMCCommandTaskTest, CommandsTheServerDidNotConfirmDoNotRun) {
  const auto tracker = run(CallTimeTracker::tracker(domain_.id()));
  server.reply(kAckPath, FakeReply::xml(ackReply(false)));
  commands({{"1", "10000", "hello", ""}});
  // With an hour between polls only one cycle runs, which makes the single confirmation below
  // exact.
  backgroundTimings().rmcPollInterval = std::chrono::hours(1);
  startPoller(domain_);
  // The tracker changes at the end of the cycle, so waiting for it gives the command its chance to
  // run before its absence is checked.
  ASSERT_TRUE(eventually([&] {
    return tracker->values().callTimeAvgNanoseconds != CallTimeTracker::initialAverageNanoseconds;
  })) << "a refused confirmation counts as an empty cycle";
  EXPECT_EQ(server.requestCount(kAckPath), 1u);
  EXPECT_TRUE(shownMessages().empty());
}

// One blocking command: its id and message, and the log line, the UI event and the way of removal
// that must follow from them.
struct BlockCase {
  const char* name;
  const char* id;
  const char* message;
  const char* line;
  SingleUiEvent::UiEventType event;
  platform::FileProviderDomainRemovalMode mode;
};

class RMCBlockTest : public RMCCommandTaskTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RMCBlockTest, TellsTheUserThenRemovesTheDomainBeforeTheNextCommand) {
  const BlockCase& c = GetParam();
  // The second command comes after the removal and shows that the cycle goes on without the
  // domain.
  commands({{"1", c.id, c.message, ""}, {"2", "10000", "after", ""}});
  once();
  EXPECT_EQ(log_.count(c.line), 1u) << ::testing::PrintToString(log_.lines());
  EXPECT_EQ(eventsOf(domain_, c.event).size(), 1u);
  // Compares the whole list, so a second removal or one in the other mode would fail as well.
  EXPECT_EQ(registry_->removals(),
            (std::vector<platform::FileProviderDomainManager::Removal>{{domain_.name(), c.mode}}));
  EXPECT_FALSE(stored(domain_));
  EXPECT_EQ(shownMessages(), std::vector<std::string>{"after"})
      << "the message still carries the removed domain";
}

// The two differ in what stays on disk: 10001 removes everything, 10002 keeps the downloaded user
// data. They also cover both texts: an empty message gives the default sentence, "Bye" takes its
// place.
INSTANTIATE_TEST_SUITE_P(
    Cases, RMCBlockTest,
    ::testing::Values(
        BlockCase{"WipeWithTheDefaultText", "10001", "",
                  "wipeAndAbortLoginKey CLVX-90020-Server Connection : Admin has blocked and "
                  "issued remote cache wipe of this client. Login disallowed",
                  SingleUiEvent::SHOW_USER_BLOCKED_AND_WIPE,
                  platform::FileProviderDomainRemovalMode::removeAll},
        BlockCase{"LogOutWithItsMessage", "10002", "Bye",
                  "ejectDataAndLogOut CLVX-90020-Server Connection : Bye",
                  SingleUiEvent::SHOW_USER_BLOCKED,
                  platform::FileProviderDomainRemovalMode::preserveDownloadedUserData}),
    vx::test::NameOfCase());

TEST_F(RMCCommandTaskTest, AFailedRemovalEndsTheCycleAfterTheUserWasTold) {
  // A single failure is queued, and it meets the removal of the first command.
  registry_->queueRemovalFailures(
      {platform::FileProviderError(platform::FileProviderError::serverUnreachable, "busy")});
  commands({{"1", "10001", "x", ""}, {"2", "10000", "never", ""}});
  EXPECT_NE(failureOfOnce(), "no failure");
  // The event is there although the removal failed, so the user is told before the removal is
  // tried.
  EXPECT_EQ(eventsOf(domain_, SingleUiEvent::SHOW_USER_BLOCKED_AND_WIPE).size(), 1u);
  EXPECT_TRUE(shownMessages().empty());
}

TEST_F(RMCCommandTaskTest, AConfigurationIsAppliedAndAFailingOneEndsTheCycle) {
  const std::string xml =
      "<xml><vaultrixdesktopmac><setting><key>lockonopen</key><value>1</value>"
      "<default>1</default></setting></vaultrixdesktopmac></xml>";
  commands({{"1", "10013", "", xml}});
  once();
  // The key arrives as "lockonopen" and is logged in the setting's own spelling.
  EXPECT_EQ(log_.count("RMC Setting: lockOnOpen = \"1\" (overridden=false)"), 1u);

  // The same commands for a domain whose settings cannot be read: the poller
  // logs the failure and the message after it is not shown.
  Domain gone = domain_;
  // No stored domain has this id, so its settings cannot be read. The connector still belongs to
  // domain_, so fetching and confirming work and the failure comes from applying the
  // configuration.
  gone.set_id("x-coredata://nowhere/DbDomain/p99");
  commands({{"2", "10013", "", xml}, {"3", "10000", "never", ""}});
  backgroundTimings().rmcPollInterval = std::chrono::hours(1);
  startPoller(gone);
  ASSERT_TRUE(eventually([&] { return log_.count("RMC command processing: ") == 1; }));
  EXPECT_TRUE(eventsOf(gone, SingleUiEvent::SHOW_RMC_MESSAGE).empty());
  // The same configuration handed over directly, without fetching or confirming.
  EXPECT_NE(failureText([&] {
              run(RMCCommandTask::processRMCCommands(gone, connector(),
                                                     {RMCCommand{"4", "10013", "", "", "", xml}}));
            }),
            "no failure")
      << "the single cycle throws instead of logging";
}

TEST(RMCLogArchiveNameTest, StaysOneFileNameInsideTheLogFolder) {
  using namespace std::chrono;
  // A time point of the system clock, which counts in UTC; the expected names carry the same
  // 09-30-00, so no local time zone enters the name.
  const auto when = sys_days{year{2024} / May / 1} + hours(9) + minutes(30);
  const struct {
    const char* user;
    // A colon becomes a hyphen; blanks, slashes and the other special characters become one
    // underscore each, so the seven between a and b give seven. Dots stay: "../../x" turns into
    // ".._.._x", which no longer has a separator and so cannot lead out of the folder.
    const char* name;
  } rows[] = {{"John Doe", "CorvexaQuorleLogs_2024-05-01_09-30-00_John_Doe.zip"},
              {"jdoe", "CorvexaQuorleLogs_2024-05-01_09-30-00_jdoe.zip"},
              {"a:b", "CorvexaQuorleLogs_2024-05-01_09-30-00_a-b.zip"},
              {"../../x", "CorvexaQuorleLogs_2024-05-01_09-30-00_.._.._x.zip"},
              {"a\\*?\"<>|b", "CorvexaQuorleLogs_2024-05-01_09-30-00_a_______b.zip"}};
  for (const auto& row : rows) {
    EXPECT_EQ(RMCCommandTask::logArchiveName(when, row.user), row.name) << row.user;
  }
}

class RMCSendLogsTest : public RMCCommandTaskTest {
 protected:
  void SetUp() override {
    RMCCommandTaskTest::SetUp();
    logs_ = container_ / "Logs";
    // The log lies one folder below Logs, so the archive has to take in subfolders; its entry is
    // later expected as "Logs/CorvexaQuorle/today.log".
    std::filesystem::create_directories(logs_ / "CorvexaQuorle");
    std::ofstream(logs_ / "CorvexaQuorle" / "today.log") << "log line\n";
  }
  // Looks only at the top level of the log folder, where the archives are written.
  std::vector<std::filesystem::path> archives() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(logs_)) {
      if (entry.path().extension() == ".zip") found.push_back(entry.path());
    }
    return found;
  }
  std::filesystem::path logs_;
};

TEST_F(RMCSendLogsTest, TheArchiveGoesUpWhileTheNextCommandRunsAndIsThenDeleted) {
  testing::FakeUploadReceiver receiver(server);
  // Holds the first upload, so that the cycle can end only if it does not wait for the upload.
  server.failNext("/upload", Fault::hang());
  commands({{"1", "10012", "", "/EXTERNAL/logs"}, {"2", "10000", "during", ""}});
  once();
  EXPECT_EQ(shownMessages(), std::vector<std::string>{"during"});
  // The cycle may be over before the archive is packed, so the request has to be waited for.
  ASSERT_TRUE(eventually([&] { return server.waitForInFlight("/upload", 1); }));
  server.releaseHangs();
  // Both conditions are needed: an empty folder alone does not show that an archive was sent, and
  // received content alone does not show that it was deleted.
  ASSERT_TRUE(eventually([&] { return archives().empty() && !receiver.content().empty(); }))
      << "deleted after the upload";
  const auto uploads = server.requestsTo("/upload");
  ASSERT_FALSE(uploads.empty());
  // The held attempt may be followed by another request, so the last one is looked at.
  EXPECT_EQ(uploads.back().queryValue("path"), "/EXTERNAL/logs");
  EXPECT_TRUE(uploads.back().queryValue("filename").value_or("").starts_with("CorvexaQuorleLogs_"));
  EXPECT_EQ(receiver.content().substr(0, 2), "PK") << "a zip archive";
}

TEST_F(RMCSendLogsTest, AFailedUploadKeepsTheArchive) {
  // Far more failures than one, so that repeated attempts are refused as well.
  server.failNext("/upload", Fault::withStatus(500), 100);
  // Returns normally although the upload fails: the failure is logged and not thrown.
  run(RMCCommandTask::sendLogs(connector(), "/EXTERNAL/logs"));
  EXPECT_EQ(archives().size(), 1u);
  EXPECT_EQ(log_.count("Unable to send send logs to the server on RMC request. "), 1u);
}

// Each archive a failed upload keeps would otherwise be packed into the next
// one, so that every failure doubles what the next command writes and sends.
TEST_F(RMCSendLogsTest, AnArchiveThatAFailedUploadKeptIsNotPackedAgain) {
  const auto earlier = logs_ / "CorvexaQuorleLogs_2026-01-01_00-00-00_user.zip";
  std::ofstream(earlier) << "what an earlier upload failed to send";
  testing::FakeUploadReceiver receiver(server);
  run(RMCCommandTask::sendLogs(connector(), "/EXTERNAL/logs"));
  ASSERT_FALSE(receiver.content().empty());
  // Written beside the log folder and not into it, so archives() does not count it.
  const auto sent = container_ / "sent.zip";
  std::ofstream(sent, std::ios::binary) << receiver.content();
  const auto entries = test::readZipArchive(sent);
  EXPECT_EQ(entries.count("Logs/CorvexaQuorle/today.log"), 1u);
  for (const auto& [name, bytes] : entries) {
    EXPECT_FALSE(name.ends_with(".zip")) << name;
  }
  // The new archive was deleted after its upload, so the earlier one is the only one left.
  EXPECT_EQ(archives(), std::vector<std::filesystem::path>{earlier}) << "left where it was";
}

// A command in the same second as one whose upload failed names the same
// archive; its own zip cannot take that name, and the archive that is there
// stays.
TEST_F(RMCSendLogsTest, AnArchiveOfTheSameNameIsLeftWhereItWas) {
  const auto now = std::chrono::system_clock::now();
  std::vector<std::filesystem::path> kept;
  // The command names its archive a moment later, perhaps in the next second.
  for (int second = 0; second < 3; ++second) {
    // Takes the names for this second and the two after it. Started at 09:30:00.9, the files cover
    // 00, 01 and 02, so the command meets a taken name even if it gets to naming its archive in
    // the next second. The user name comes from the connector so that the names agree.
    kept.push_back(logs_ / RMCCommandTask::logArchiveName(now + std::chrono::seconds(second),
                                                          connector()->serverI.userName));
    std::ofstream(kept.back()) << "what an earlier upload failed to send";
  }
  testing::FakeUploadReceiver receiver(server);
  run(RMCCommandTask::sendLogs(connector(), "/EXTERNAL/logs"));
  // The command still makes its one upload request although its archive could not be written under
  // that name.
  ASSERT_EQ(server.requestsTo("/upload").size(), 1u);
  for (const auto& archive : kept) {
    EXPECT_EQ(test::readWholeFile(archive), "what an earlier upload failed to send") << archive;
  }
}

// Two commands in one second name the same archive. The one that cannot take
// the name sends an empty file, and the archive there belongs to the other
// one: deleting it would lose what that one's failed upload is to keep.
TEST_F(RMCSendLogsTest, ACommandBesideAnotherDeletesNoArchiveButItsOwn) {
  // Long to zip, so that the second command names its archive while the
  // first one's is still being written.
  std::string noise(8 << 20, '\0');
  // A fixed seed gives the same bytes on each run. Taking the top byte of each 64-bit step makes 8
  // MiB that hardly compress, so packing takes time; the unsigned multiplication may wrap around.
  std::uint64_t state = 42;
  for (auto& byte : noise) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    byte = static_cast<char>(state >> 56);
  }
  std::ofstream(logs_ / "CorvexaQuorle" / "noise.log", std::ios::binary) << noise;
  // A real archive is refused and must stay, while the empty file is accepted. The command that
  // sent the empty one thus goes through the clean-up of a successful upload, where it could
  // delete the other's archive.
  server.on("/upload", [](const testing::RecordedRequest& request) {
    if (request.queryValue("filesize") != "0") return FakeReply::xml("", 500);
    FakeReply accepted;
    accepted.body = "OK";
    accepted.contentType = "text/plain";
    return accepted;
  });
  auto first = boost::asio::co_spawn(platform::poolExecutor(),
                                     RMCCommandTask::sendLogs(connector(), "/EXTERNAL/logs"),
                                     boost::asio::use_future);
  auto second = boost::asio::co_spawn(platform::poolExecutor(),
                                      RMCCommandTask::sendLogs(connector(), "/EXTERNAL/logs"),
                                      boost::asio::use_future);
  // Packing the noise takes longer than the usual steps, hence three times the patience.
  ASSERT_EQ(first.wait_for(3 * kPatience), std::future_status::ready);
  ASSERT_EQ(second.wait_for(3 * kPatience), std::future_status::ready);
  std::size_t refused = 0;
  for (const auto& upload : server.requestsTo("/upload")) {
    // An empty upload has no archive of its own, so there is nothing to look for.
    if (upload.queryValue("filesize") == "0") continue;
    ++refused;
    EXPECT_TRUE(std::filesystem::exists(logs_ / upload.queryValue("filename").value_or("")))
        << "the archive of a failed upload stays";
  }
  // Makes sure that the loop checked at least one archive. There may be more: attempts can be
  // repeated, and two commands that fall into different seconds both send a real archive, each of
  // which must stay.
  EXPECT_GE(refused, 1u);
}

}  // namespace
}  // namespace vx
