/*
 * Launches the real backend executable as a child process and checks it from outside: exit status,
 * output streams, log files, the files in its container and the answers on its socket. The fixture
 * gives every test its own temporary folder, and start() hands back a child once its start-up line
 * was seen, so the socket can be called straight away. Tests of a refused start, or of an unusual
 * path or environment, build BackendChild themselves and wait for the exit or the line they
 * expect. Whatever a start should find, such as a stale socket file or a seeded store, has to be
 * in the container before the launch.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "Platform/DomainModel.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/GrpcProbe.h"
#include "tests/fixtures/SeededDomain.h"

namespace vx {
namespace {

using test::BackendChild;
namespace fs = std::filesystem;

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;
const std::filesystem::path backendPathsExecutable = VX_BACKEND_PATHS_EXECUTABLE;
// Read in two ways: its arrival tells a test that the backend is ready, and its absence from the
// output shows that a refused instance never got that far.
constexpr const char* startupLine = "--startup finished--";
// A typed empty list for the calls that pass an environment next. A bare {} in that position could
// just as well stand for the container path that other calls pass there.
const std::vector<std::string> noArguments;
// The numeric value of UNIMPLEMENTED among the gRPC status codes.
constexpr int statusUnimplemented = 12;

// Uses lstat, so a symbolic link is reported as a link and cannot pass for the socket it points
// to. When the path is missing the failure is recorded and the zeroed mode comes back, which is
// neither a socket nor 0600 or 0700.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// Whether any log file of the backend holds the text.
bool backendLogContains(const std::filesystem::path& container, const std::string& text) {
  return test::backendLogText(container).find(text) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Children are locals of the test bodies and are therefore destroyed before the fixture's folder,
// in which they keep their files.
class BackendProcessTest : public ::testing::Test {
 protected:
  // A start-up line that does not come is recorded as a failure together with the child's standard
  // error, but the child is still returned. Callers never get null, and the test goes on to its
  // own checks.
  std::unique_ptr<BackendChild> start(const std::vector<std::string>& arguments) {
    auto child = std::make_unique<BackendChild>(backendExecutable, container, arguments);
    EXPECT_TRUE(child->waitForLine(startupLine)) << child->standardError();
    return child;
  }

  // Has to stay the first member: the three paths below are initialised from it in declaration
  // order. The container itself is only named here, so by default the backend has to create it.
  test::TemporaryFolder folder;
  const std::filesystem::path container = folder.path() / "container";
  const std::filesystem::path socketPath = container / "s";
  const std::filesystem::path locationFile = folder.path() / "socket-location";
};

// The name ends up in the generated test name, so it has to be unique within the suite and made of
// letters and digits.
struct StartCase {
  const char* name;
  bool containerExists;  // made beforehand, readable by others, with a stale "s"
  std::vector<std::string> extraArguments;
};

class BackendStartTest : public BackendProcessTest,
                         public ::testing::WithParamInterface<StartCase> {};

TEST_P(BackendStartTest, PublishesAPrivateSocketTheLockAndTheVersionLog) {
  const StartCase& c = GetParam();
  if (c.containerExists) {
    // The umask can narrow what create_directories grants, so the mode is set explicitly. With
    // 0755 in place beforehand, the 0700 expected below can only come from the backend.
    std::filesystem::create_directories(container);
    ::chmod(container.c_str(), 0755);
    // A regular file, not a socket, so the socket check below passes only if the backend replaced
    // it. The unnamed stream closes at the end of the statement, before the launch.
    std::ofstream(socketPath) << "left by a crashed instance";
  }
  std::vector<std::string> arguments{"--socket-location-out", locationFile.string()};
  arguments.insert(arguments.end(), c.extraArguments.begin(), c.extraArguments.end());
  auto backend = start(arguments);

  // The mask drops the file type bits: a socket with mode 0140600 gives 0600.
  EXPECT_EQ(modeOf(container) & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(modeOf(socketPath)));
  EXPECT_EQ(modeOf(socketPath) & 0777, 0600u);
  // Compared as a whole, so the file may hold nothing but the digits of the process id, not even a
  // line break. The location file is held to the same rule.
  EXPECT_EQ(test::readWholeFile(container / "s.pid"), std::to_string(backend->pid()));
  EXPECT_EQ(test::readWholeFile(locationFile), socketPath.string());
  EXPECT_TRUE(std::filesystem::exists(container / "Logs" / "Info" / "VersionInfo.log"));
  EXPECT_TRUE(backend->running());
}

INSTANTIATE_TEST_SUITE_P(
    Containers, BackendStartTest,
    ::testing::Values(StartCase{"FreshContainer", false, {}},
                      StartCase{"ExistingContainerWithStaleSocket", true, {}},
                      StartCase{"RemoveDomainsChangesNothing", false, {"-r", "true"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The three paths are an unknown method of a served service, a served service spelled in the wrong
// case, and a service that does not exist. All get the same answer, for instance
// "'/NoSuchService/Call' is not implemented".
TEST_F(BackendProcessTest, UnknownMethodPathsAnswerUnimplementedWithTheirPath) {
  auto backend = start({});
  for (const std::string path :
       {"/Stelvo/NoSuchMethod", "/stelvo/DriverIsAvailable", "/NoSuchService/Call"}) {
    grpc::Status status = test::callMethod(socketPath, path);
    EXPECT_EQ(status.error_code(), statusUnimplemented) << path;
    EXPECT_EQ(status.error_message(), "'" + path + "' is not implemented");
  }
}

// A method that is served but not implemented and a path nobody serves share one status code, so
// only the message tells whether a provider is registered.
TEST_F(BackendProcessTest, BothProvidersAreServedOnTheSocket) {
  auto backend = start({});
  grpc::Status stelvo = test::callMethod(socketPath, "/Stelvo/DriverIsAvailable");
  EXPECT_EQ(stelvo.error_code(), statusUnimplemented);
  EXPECT_EQ(stelvo.error_message(), "driverIsAvailable not implemented");

  const std::string stelvoMacPath = "/StelvoMac/SetRuntimeId";
  grpc::Status stelvoMac = test::callMethod(socketPath, stelvoMacPath);
  // Any other answer will do, an error from the method itself included, because it proves that the
  // call reached the provider.
  EXPECT_NE(stelvoMac.error_message(), "'" + stelvoMacPath + "' is not implemented")
      << "the StelvoMac provider is not registered";
}

TEST_F(BackendProcessTest, SecondInstanceOnTheSameContainerIsRefusedAndTheFirstKeepsServing) {
  auto first = start({});
  // Built directly, since start() would count the missing start-up line as a failure.
  BackendChild second(backendExecutable, container, {});
  auto status = second.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the second instance kept running";
  EXPECT_NE(*status, 0);
  EXPECT_NE(second.standardError().find(
                "This application is already running and listening for connections: "),
            std::string::npos)
      << second.standardError();
  EXPECT_EQ(second.standardOutput().find(startupLine), std::string::npos);
  // Both instances log into the same container, so the refusal can be found there after the second
  // one has ended.
  EXPECT_TRUE(backendLogContains(
      container, "This application is already running and listening for connections: "));

  // The refused instance must not have touched what the first one owns: its process id file still
  // names the first, and the socket still answers.
  EXPECT_TRUE(first->running());
  EXPECT_EQ(test::readWholeFile(container / "s.pid"), std::to_string(first->pid()));
  EXPECT_EQ(test::callMethod(socketPath, "/Stelvo/NoSuchMethod").error_code(), statusUnimplemented);
}

TEST_F(BackendProcessTest, TestModeInstancesEachTakeTheirOwnSlot) {
  // Keeps the earlier children running while the next one starts. Their slots stay taken, so the
  // third instance, n = 2, has to settle on "s-2" and "s-2.pid".
  std::vector<std::unique_ptr<BackendChild>> instances;
  for (int n = 0; n < 3; ++n) {
    const auto location = folder.path() / ("location-" + std::to_string(n));
    instances.push_back(start({"--test-mode", "true", "--socket-location-out", location.string()}));
    const auto slotSocket = container / ("s-" + std::to_string(n));
    EXPECT_EQ(test::readWholeFile(location), slotSocket.string());
    EXPECT_EQ(test::readWholeFile(container / ("s-" + std::to_string(n) + ".pid")),
              std::to_string(instances.back()->pid()));
  }
  // Checked again once all are up, to show that no later start took over the socket of an earlier
  // one.
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(instances[n]->running());
    const auto slotSocket = container / ("s-" + std::to_string(n));
    EXPECT_EQ(test::callMethod(slotSocket, "/Stelvo/NoSuchMethod").error_code(),
              statusUnimplemented);
  }
  EXPECT_FALSE(std::filesystem::exists(socketPath));
}

// A '%' in the container's path is a character of the path, not an escape:
// the socket is bound where the location file says, not where the escape
// decodes to.
TEST_F(BackendProcessTest, APercentSignInTheContainerPathKeepsTheSocketInTheContainer) {
  const auto percentContainer = folder.path() / "p%41";
  const auto decodedContainer = folder.path() / "pA";
  // "%41" is the escape for "A", so a decoded path would lead to "pA". That folder exists so that
  // a socket bound there by mistake would succeed and be noticed.
  std::filesystem::create_directories(decodedContainer);
  BackendChild backend(backendExecutable, percentContainer,
                       {"--socket-location-out", locationFile.string()});
  ASSERT_TRUE(backend.waitForLine(startupLine)) << backend.standardError();

  const auto published = percentContainer / "s";
  EXPECT_EQ(test::readWholeFile(locationFile), published.string());
  EXPECT_TRUE(std::filesystem::exists(published) && S_ISSOCK(modeOf(published)));
  EXPECT_FALSE(std::filesystem::exists(decodedContainer / "s"));
  EXPECT_EQ(test::callMethod(published, "/Stelvo/NoSuchMethod").error_code(), statusUnimplemented);
}

// The location file is read by processes in other working directories, so a
// container named relative to the backend's own is published as an absolute path.
TEST_F(BackendProcessTest, ARelativeContainerIsPublishedAsAnAbsoluteSocketPath) {
  // The child runs with the temporary folder as its working directory, so the relative name
  // "container" is the fixture's container and the published path has to equal socketPath.
  BackendChild backend(backendExecutable, {"--socket-location-out", locationFile.string()},
                       test::backendEnvironment("container"), test::ChildPrivileges::asTheTest,
                       folder.path());
  ASSERT_TRUE(backend.waitForLine(startupLine)) << backend.standardError();

  EXPECT_EQ(test::readWholeFile(locationFile), socketPath.string());
  EXPECT_TRUE(S_ISSOCK(modeOf(socketPath)));
}

TEST_F(BackendProcessTest, StartupPostsTheESClientWakeupSemaphore) {
  sem_t* wakeup = ::sem_open("/w+zi4dqoKXHevMCBKRcVJH", O_CREAT, 0777, 0);
  ASSERT_NE(wakeup, SEM_FAILED);
  // O_CREAT leaves the count of an existing semaphore alone, and it may be above zero from earlier
  // starts. Hence the two readings are compared instead of expecting a fixed number. The second is
  // taken without polling, so the post has to come before the start-up line.
  int before = 0;
  ::sem_getvalue(wakeup, &before);
  auto backend = start({});
  int after = 0;
  ::sem_getvalue(wakeup, &after);
  EXPECT_GT(after, before);
  ::sem_close(wakeup);
}

TEST_F(BackendProcessTest, SocketLocationInAMissingFolderIsLoggedAndStartupGoesOn) {
  const auto location = folder.path() / "missing" / "socket-location";
  auto backend = start({"--socket-location-out", location.string()});
  EXPECT_FALSE(std::filesystem::exists(location));
  // start() has already shown that start-up finished; the log is polled because its text may reach
  // the file later.
  EXPECT_TRUE(test::eventually([&] {
    return backendLogContains(container, "Error writing socket location to " + location.string());
  }));
}

// The start-up line goes to a pipe that its reader has closed: the backend
// serves on, and stops in order.
TEST_F(BackendProcessTest, AStandardOutputWithoutReaderEndsNothing) {
  BackendChild backend(backendExecutable, container, {});
  backend.closeStandardOutput();
  // With the pipe closed the start-up line cannot be waited for, so the log has to tell when the
  // server is up.
  ASSERT_TRUE(test::eventually([&] {
    return test::backendLogText(container).find("Server started on port") != std::string::npos;
  })) << backend.standardError();
  EXPECT_EQ(test::callMethod(socketPath, "/Stelvo/NoSuchMethod").error_code(), statusUnimplemented);
  backend.sendSignal(SIGTERM);
  // Zero means that the backend handled the signal and returned by itself. A child killed by
  // SIGTERM would be reported as 128 + 15 = 143, and one still running as an empty optional.
  EXPECT_EQ(backend.waitForExit(), std::optional<int>(0));
}

TEST_F(BackendProcessTest, SigusrOneIsHandledAndDoesNotEndTheProcess) {
  auto backend = start({});
  backend->sendSignal(SIGUSR1);
  // The default action of SIGUSR1 ends a process, and the second signal shows that the handler is
  // still in place after the first. Two pending signals of one kind may merge, so the log is asked
  // for one line, not two.
  backend->sendSignal(SIGUSR1);
  EXPECT_TRUE(test::eventually([&] { return backendLogContains(container, "Signal: SIGUSR1"); }));
  EXPECT_TRUE(backend->running());
  EXPECT_EQ(test::callMethod(socketPath, "/Stelvo/NoSuchMethod").error_code(), statusUnimplemented);
}

TEST_F(BackendProcessTest, DamagedStoreEndsTheProcessAndIsLeftAsItWas) {
  std::filesystem::create_directories(container);
  const std::string garbage(4096, '\x5a');
  std::ofstream(container / "DomainModel.sqlite", std::ios::binary) << garbage;
  BackendChild backend(backendExecutable, container, {});
  auto status = backend.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the backend kept running on a damaged store";
  EXPECT_NE(*status, 0);
  EXPECT_NE(backend.standardError().find("Unable to load persistent stores: "), std::string::npos)
      << backend.standardError();
  EXPECT_NE(backend.standardError().find((container / "DomainModel.sqlite").string() + ": "),
            std::string::npos)
      << "the failure names the store file: " << backend.standardError();
  EXPECT_TRUE(backendLogContains(container, "Unable to load persistent stores: "))
      << "the reason reaches the log file before the process ends";
  // Byte for byte the same: a store that cannot be read must not be replaced by a fresh one, since
  // that would discard what might still be rescued.
  EXPECT_EQ(test::readWholeFile(container / "DomainModel.sqlite"), garbage);
  EXPECT_FALSE(std::filesystem::exists(socketPath));
}

TEST_F(BackendProcessTest, BadOptionEndsWithTheUsageBeforeAnythingStarts) {
  // The option lacks its value. The usage is recognised by the name of another option and looked
  // for in both streams, as either may carry it. The absent container then shows that the options
  // are read before any folder is made.
  BackendChild backend(backendExecutable, container, {"--test-mode"});
  auto status = backend.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE((backend.standardOutput() + backend.standardError()).find("--socket-location-out"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(container));
}

TEST_F(BackendProcessTest, AContainerThatCannotBeUsedStopsWithItsPathAndReason) {
  std::ofstream(folder.path() / "file") << "not a folder";
  struct Case {
    const char* name;
    fs::path container;
    std::string reason;
  };
  const Case cases[] = {
      {"a plain file", folder.path() / "file", "it is not a folder"},
      {"below a plain file", folder.path() / "file" / "c", "it cannot be created: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackendChild backend(backendExecutable, c.container, {});
    const auto status = backend.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the backend kept running";
    EXPECT_EQ(*status, 1) << "a fatal stop, not an abort";
    // The whole text is compared, so one extra line on standard error fails the case. For the
    // second case it ends in "file/c: it cannot be created: Not a directory".
    EXPECT_EQ(backend.standardError(),
              "Fatal error: Could not get app group container URL\n"
              "Container folder " +
                  c.container.string() + ": " + c.reason + "\n");
    EXPECT_EQ(backend.standardOutput().find(startupLine), std::string::npos);
  }
}

// A store that can be read but not written would serve every read and fail
// every change for the life of the process, so the start stops instead.
TEST_F(BackendProcessTest, AContainerOrStoreThatCannotBeWrittenStopsNamingIt) {
  // Root passes over permission bits, so the modes set below would stop nothing unless the child
  // can give up that right.
  if (!BackendChild::canObeyFileModes()) {
    GTEST_SKIP() << "run as root without the right to give up capabilities";
  }
  const fs::path store = container / "DomainModel.sqlite";
  struct Case {
    const char* name;
    bool seeded;  // a store with a domain is there before the start
    fs::path readOnly;
    mode_t readOnlyMode;
    mode_t writableMode;
    std::string reason;
  };
  // Mode 0500 still lets the backend enter and list the folder but not create a store in it. In
  // the second case the folder is writable and only the existing store, at 0400, is not.
  const Case cases[] = {
      {"the container folder", false, container, 0500, 0700,
       ": the folder " + container.string() + " is not writable: Permission denied"},
      {"the store file", true, store, 0400, 0600, ": the file is not writable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one container, so each begins with an empty one.
    fs::remove_all(container);
    fs::create_directories(container);
    if (c.seeded) test::seedDomain(container, "app#0");
    const std::string stored = c.seeded ? test::readWholeFile(store) : std::string();
    ::chmod(c.readOnly.c_str(), c.readOnlyMode);
    BackendChild backend(backendExecutable, noArguments, test::backendEnvironment(container),
                         test::ChildPrivileges::obeyingFileModes);
    // The writable mode is put back before the first ASSERT, which would leave the test on
    // failure. A folder left at 0500 could not be emptied afterwards by an ordinary user.
    const auto status = backend.waitForExit();
    ::chmod(c.readOnly.c_str(), c.writableMode);
    ASSERT_TRUE(status.has_value()) << "the backend kept running";
    EXPECT_EQ(*status, 1);
    // The message starts with the path of the store in both cases, even where the folder is the
    // obstacle; the reason then names the folder.
    EXPECT_NE(backend.standardError().find("Unable to load persistent stores: " + store.string() +
                                           c.reason),
              std::string::npos)
        << backend.standardError();
    if (c.seeded) {
      EXPECT_EQ(test::readWholeFile(store), stored) << "the store is left as it was";
    } else {
      EXPECT_FALSE(fs::exists(store));
    }
    EXPECT_FALSE(fs::exists(socketPath));
  }
}

struct StopCase {
  int signalNumber;
  // Also looked up in the log after "Signal: ", so it has to be spelled exactly as the backend
  // writes it.
  const char* name;
};

class BackendStopTest : public BackendProcessTest,
                        public ::testing::WithParamInterface<StopCase> {};

TEST_P(BackendStopTest, EndsInOrderKeepingTheStoreAndTheNextStartIsClean) {
  const auto storeFile = container / "DomainModel.sqlite";
  std::string storeUUID;
  {
    // The block closes this store before the backend opens the file. Its UUID is kept to tell
    // afterwards that the same store is still there, not a new one with similar content.
    auto store = platform::DomainModel::load(storeFile);
    store->runStep([](platform::DomainModelContext& context) {
      context.insertDomain("com.corvexa.quorle.backend#0", 1.0);
      context.save();
    });
    storeUUID = store->storeUUID();
  }
  auto backend = start({});
  backend->sendSignal(GetParam().signalNumber);
  const auto status = backend->waitForExit();
  ASSERT_TRUE(status.has_value()) << "the backend kept running after " << GetParam().name;
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(backend->standardError(), "");

  const std::string log = test::backendLogText(container);
  EXPECT_EQ(occurrences(log, "Signal: "), 1u) << log;
  // The stop ends the update check on purpose: that is no failure of the check.
  EXPECT_EQ(occurrences(log, "Running autoupdate task failed"), 0u) << log;
  // The line break ties the match to the end of the line, so a longer signal name would not be
  // accepted.
  const auto signalLine = log.find(std::string("Signal: ") + GetParam().name + "\n");
  const auto serverStopped = log.find("Server stopped running");
  const auto eventLoopEnded = log.find("Shutting down server event loop");
  ASSERT_NE(signalLine, std::string::npos) << log;
  // A text that is not found has the position npos, the largest value. A missing "Server stopped
  // running" therefore passes here but fails the next comparison, while a missing event loop line
  // passes both and needs the check of its own further down.
  EXPECT_LT(signalLine, serverStopped) << log;
  EXPECT_LT(serverStopped, eventLoopEnded) << log;
  EXPECT_NE(eventLoopEnded, std::string::npos) << log;
  // SQLite removes the write-ahead log when the last connection closes properly, so a leftover one
  // means that the store was not closed.
  EXPECT_FALSE(fs::exists(storeFile.string() + "-wal"))
      << "the store was closed, so all it holds is in the store file";
  {
    auto store = platform::DomainModel::load(storeFile);
    EXPECT_EQ(store->storeUUID(), storeUUID);
    store->runStep([](platform::DomainModelContext& context) {
      const auto domains = context.fetchDomains();
      ASSERT_EQ(domains.size(), 1u);
      EXPECT_EQ(domains[0].name, "com.corvexa.quorle.backend#0");
    });
  }

  // Runs on the container the stopped backend left behind: its leftovers must neither block the
  // start nor cause output on standard error, and the process id file has to name the new process.
  auto next = start({});
  EXPECT_TRUE(next->running());
  EXPECT_EQ(next->standardError(), "");
  EXPECT_EQ(test::readWholeFile(container / "s.pid"), std::to_string(next->pid()));
  EXPECT_EQ(test::callMethod(socketPath, "/Stelvo/NoSuchMethod").error_code(), statusUnimplemented);
}

INSTANTIATE_TEST_SUITE_P(Signals, BackendStopTest,
                         ::testing::Values(StopCase{SIGTERM, "SIGTERM"},
                                           StopCase{SIGINT, "SIGINT"}),
                         test::NameOfCase());

// What scripts/run prints before it starts the backend.
struct PrintedPaths {
  fs::path container;
  fs::path socket;
  fs::path logFolder;
};

PrintedPaths readPrintedPaths(const std::string& text) {
  // Takes the rest of the label's line, without leading blanks and without a remark in brackets:
  // "Socket:  /tmp/c/s (note)" gives "/tmp/c/s". A missing label gives an empty path. If the last
  // line has no line break, the length comes out huge and substr stops at the end of the text. A
  // path that contains " (" itself would be cut there.
  const auto valueOf = [&](const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return std::string();
    auto value = text.substr(at + label.size(), text.find('\n', at) - at - label.size());
    value.erase(0, value.find_first_not_of(' '));
    return value.substr(0, value.find(" ("));
  };
  return {valueOf("Container folder:"), valueOf("Socket:"), valueOf("Log folder:")};
}

TEST_F(BackendProcessTest, PrintedPathsAreThoseTheBackendUses) {
  const std::string group = "QX7C4R9V2M.com.corvexa.quorle";
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    fs::path expectedContainer;
  };
  // HOME is set in all three cases, so the first two also show that their variable takes
  // precedence over it. The container setting names the folder itself, whereas the other two are
  // bases to which the group name is added.
  const Case cases[] = {
      {"container setting", {"CORVEXA_CONTAINER_DIR=" + container.string()}, container},
      {"XDG data folder",
       {"XDG_DATA_HOME=" + (folder.path() / "data").string()},
       folder.path() / "data" / group},
      {"home folder", {}, folder.path() / "home" / ".local" / "share" / group},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Variables inherited from whoever runs the tests could otherwise decide the result. HOME is
    // dropped and set anew inside the temporary folder, so the case without settings does not
    // write into a real home folder.
    auto environment = test::environmentWithout(
        {"CORVEXA_CONTAINER_DIR", "CORVEXA_PREFERENCES_DIR", "CORVEXA_EXTRA_CA_FILE",
         "XDG_DATA_HOME", "HOME"},
        {"HOME=" + (folder.path() / "home").string(),
         "CORVEXA_PREFERENCES_DIR=" + (folder.path() / "Preferences").string()});
    environment.insert(environment.end(), c.settings.begin(), c.settings.end());

    BackendChild paths(backendPathsExecutable, noArguments, environment);
    ASSERT_EQ(paths.waitForExit(), 0);
    const auto printed = readPrintedPaths(paths.standardOutput());
    EXPECT_EQ(printed.container, c.expectedContainer) << paths.standardOutput();
    EXPECT_FALSE(fs::exists(printed.container)) << "printing the paths made the container";

    // Gets the same environment as the path printer, so both have to derive the same folders from
    // the same input. The printer has exited by now, and anything found in the container comes
    // from the backend.
    BackendChild backend(backendExecutable, noArguments, environment);
    ASSERT_TRUE(backend.waitForLine(startupLine)) << backend.standardError();
    EXPECT_TRUE(S_ISSOCK(modeOf(printed.socket))) << printed.socket;
    EXPECT_EQ(test::readWholeFile(printed.container / "s.pid"), std::to_string(backend.pid()));
    // is_empty reports a folder that does not exist yet through the error code and returns false,
    // which alone would look like a filled folder. The error is therefore tested too, after the
    // call that sets it, and polling goes on.
    EXPECT_TRUE(test::eventually([&] {
      std::error_code error;
      return !fs::is_empty(printed.logFolder, error) && !error;
    })) << printed.logFolder;
    backend.sendSignal(SIGTERM);
    EXPECT_EQ(backend.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace vx
