/*
 * Judges the touch and move calls by what they leave on disk: names, contents, inode numbers and
 * times, next to the returned status and the log. A test builds its files in a temporary folder of
 * its own, sends the paths through an in-process server and then looks at the folder again. How
 * long a move waits for its destination to go is a setting shared by the process, so a test that
 * shortens it does so before its move, and the fixture restores it once the worker threads are
 * done.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Platform/Executors.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Must be the name the touch call itself uses for its working folder, or the test that occupies it
// beforehand would provoke no clash.
constexpr const char* kTouchFolder = "d8d30bd4-60c2-40ae-afe2-87ea8e98fef7";

// A file that is missing or can't be opened also gives an empty string, so comparing with "" does
// not prove that the file exists.
std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists direct children only, without "." and "..", and throws if the folder does not exist. The
// set makes comparisons independent of the order in which the directory is read.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename());
  return found;
}

// TouchFile and MoveItemsBetweenDifferentStorages on real folders of a fresh
// temporary folder; they need no domain.
class LocalFileHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/localfiles-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    saved_ = handlerTimings();
  }
  // Once stopped, the server has had every call answered. The waits go back
  // only after every worker thread has also finished what followed the
  // answers, which also shows the thread sanitizer (blind to the order that
  // gRPC gives) that the calls read them first.
  void TearDown() override {
    server_.stop();
    EXPECT_TRUE(test::waitForEveryThread(platform::workerPool(), platform::workerPoolThreads));
    handlerTimings() = saved_;
    // Comes last, when no worker thread can still be using the folder.
    fs::remove_all(folder_);
  }

  // The calls reach the worker threads through gRPC, which the thread
  // sanitizer cannot follow: a turn of the threads hands them the new waits
  // in an order it sees.
  static void shortenMoveWaits(milliseconds pollInterval, milliseconds limit) {
    // These are plain writes to settings that the worker threads read, so call this only while no
    // move is running.
    handlerTimings().moveDestinationPollInterval = pollInterval;
    handlerTimings().moveDestinationWaitLimit = limit;
    EXPECT_TRUE(test::waitForEveryThread(platform::workerPool(), platform::workerPoolThreads));
  }

  grpc::Status touch(const fs::path& path, bool ignoreChildren) {
    TouchFileParams request;
    // The field carries its length, so a path with a NUL in it reaches the server whole.
    request.set_path(path.string());
    request.set_ignorechildren(ignoreChildren);
    EmptyResult reply;
    return server_.callPath("/Stelvo/TouchFile", request, &reply);
  }
  grpc::Status move(const std::string& source, const std::string& destination) {
    MoveItemsBetweenDifferentStoragesParams request;
    request.set_srcpath(source);
    request.set_dstpath(destination);
    EmptyResult reply;
    return server_.callPath("/Stelvo/MoveItemsBetweenDifferentStorages", request, &reply);
  }
  // A folder "top/work" holding the files a and b.
  fs::path folderWithChildren() {
    // The extra level "top" keeps other entries of the temporary folder out of siblings(work),
    // which then shows only what a call has put there. Each temporary stream closes at the end of
    // its statement, so the contents are written before the call.
    const fs::path work = folder_ / "top" / "work";
    fs::create_directories(work);
    std::ofstream(work / "a") << "A";
    std::ofstream(work / "b") << "B";
    return work;
  }
  // The folders beside `path` other than itself.
  std::vector<fs::path> siblings(const fs::path& path) {
    // The directory order is unspecified, so callers check that there is exactly one entry before
    // they use the first.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      if (entry.path() != path) found.push_back(entry.path());
    }
    return found;
  }

  testing::LogLinesCapture log_;
  test::DispatchServer server_;
  fs::path folder_;
  HandlerTimings saved_;
};

TEST_F(LocalFileHandlersTest, TouchingAFolderReplacesItAndSetsTheFormerOneAside) {
  struct Case {
    bool ignoreChildren;
    std::set<std::string> inNewFolder;
    std::set<std::string> inFormerFolder;
  };
  // By default the children move into the new folder and the former one is left empty; with
  // ignoreChildren they stay behind in the former one and the new folder is empty.
  for (const Case& c : {Case{false, {"a", "b"}, {}}, Case{true, {}, {"a", "b"}}}) {
    SCOPED_TRACE(c.ignoreChildren);
    const fs::path work = folderWithChildren();
    struct stat before {};
    ASSERT_EQ(::stat(work.c_str(), &before), 0);
    ASSERT_TRUE(touch(work, c.ignoreChildren).ok());
    struct stat after {};
    ASSERT_EQ(::stat(work.c_str(), &after), 0);
    // The former folder still exists under another name, so its inode number can't have been
    // reused: a different number means that a new folder took over the path.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(names(work), c.inNewFolder);
    const auto aside = siblings(work);
    ASSERT_EQ(aside.size(), 1u);
    const std::string name = aside[0].filename();
    // The former folder gets a name of the length and characters of a UUID in upper case, unlike
    // the lower-case touch folder, so one left under the working name fails here.
    ASSERT_EQ(name.size(), 36u);
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << name;
    EXPECT_EQ(names(aside[0]), c.inFormerFolder);
    // Clears the folder set aside as well; otherwise the next round would count two siblings.
    fs::remove_all(folder_ / "top");
  }
}

TEST_F(LocalFileHandlersTest, TouchingFailsWhenTheTouchFolderExistsAndChangesNothing) {
  const fs::path work = folderWithChildren();
  fs::create_directory(work.parent_path() / kTouchFolder);
  const grpc::Status status = touch(work, false);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(names(work), (std::set<std::string>{"a", "b"}));
  // The one sibling is the folder made above: nothing was set aside before the call failed.
  EXPECT_EQ(siblings(work).size(), 1u);
  EXPECT_EQ(log_.count("Touching " + work.string() + " failed: "), 1u);
}

// "folder/." and "folder/sub/.." name the folder itself: the touch folder goes
// beside it, never inside it.
TEST_F(LocalFileHandlersTest, TouchingAFolderNamedWithDotsReplacesThatFolder) {
  // "sub" has to exist for "/sub/.." to resolve. The suffix is joined as text, because the path
  // operator / would take "/." as an absolute path and drop the folder in front of it.
  for (const char* suffix : {"/.", "/./", "/sub/.."}) {
    SCOPED_TRACE(suffix);
    const fs::path work = folderWithChildren();
    fs::create_directory(work / "sub");
    ASSERT_TRUE(touch(work.string() + suffix, false).ok());
    EXPECT_EQ(names(work), (std::set<std::string>{"a", "b", "sub"}));
    const auto aside = siblings(work);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_empty(aside[0]));
    fs::remove_all(folder_ / "top");
  }
}

TEST_F(LocalFileHandlersTest, TouchingAFileKeepsItsContentAndRenewsItsTime) {
  // The empty file is a case of its own: its time must be renewed although there is no content to
  // write back.
  for (const std::string& text : {std::string("hello"), std::string()}) {
    SCOPED_TRACE(text);
    const fs::path file = folder_ / "f.txt";
    std::ofstream(file) << text;
    // An hour back, with half an hour demanded below, leaves a wide margin for file systems that
    // store times coarsely.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, old);
    ASSERT_TRUE(touch(file, false).ok());
    EXPECT_EQ(contents(file), text);
    EXPECT_GT(fs::last_write_time(file), old + std::chrono::minutes(30));
  }
  // A touch here renews only what exists: a missing file is an error and is not created.
  const fs::path missing = folder_ / "missing.txt";
  const grpc::Status status = touch(missing, false);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(log_.count("Touching " + missing.string() + " failed: "), 1u);
}

TEST_F(LocalFileHandlersTest, MoveRefusesAnEmptyPathAndADestinationThatStays) {
  // The client gets a short code while the log gets a full sentence for the same failure.
  const grpc::Status empty = move("", (folder_ / "dest").string());
  EXPECT_EQ(empty.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(empty.error_message(), "SourceAndDestDoNotExist");
  EXPECT_EQ(log_.linesStartingWith("moveItemsBetweenDifferentStorages failed: "),
            std::vector<std::string>{"moveItemsBetweenDifferentStorages failed: Source and "
                                     "destination do not exist during rename."});

  // Nothing removes the destination in this case, so the move waits out its limit; at 10 ms a
  // look, 200 ms still allow some twenty looks. Afterwards both files must be as they were.
  shortenMoveWaits(milliseconds(10), milliseconds(200));
  std::ofstream(folder_ / "src") << "new";
  std::ofstream(folder_ / "dest") << "old";
  const grpc::Status stays = move((folder_ / "src").string(), (folder_ / "dest").string());
  EXPECT_EQ(stays.error_message(), "ConflictFilePresentOnServerWithDifferentData");
  EXPECT_EQ(contents(folder_ / "dest"), "old");
  EXPECT_TRUE(fs::exists(folder_ / "src"));
}

// The system stops reading a path at a NUL: each call must fail rather than
// act on the shorter path, a file or folder the caller did not name.
TEST_F(LocalFileHandlersTest, PathsHoldingANulFailAndTouchNothing) {
  const fs::path victim = folder_ / "victim";
  std::ofstream(victim) << "kept";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // A touch that acted on the path cut at the NUL would renew this time, and the comparison below
  // would notice it.
  fs::last_write_time(victim, old);
  // Built by count, since a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string source;  // empty: a touch of `destination`
    std::string destination;
  };
  // Cut at the NUL, the first two paths would name the victim itself and the third the folder
  // "out". The check that the victim is the only entry also rules out that a parent folder was
  // made before the refusal.
  for (const Case& c : {
           Case{"touch", "", victim.string() + nul + ".tmp"},
           Case{"move from", victim.string() + nul + "junk", (folder_ / "out" / "copy").string()},
           Case{"move to", victim.string(), (folder_ / "out").string() + nul + "/../elsewhere"},
       }) {
    SCOPED_TRACE(c.what);
    const grpc::Status status =
        c.source.empty() ? touch(c.destination, false) : move(c.source, c.destination);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_NE(status.error_message().find("NUL"), std::string::npos) << status.error_message();
    EXPECT_EQ(contents(victim), "kept");
    EXPECT_EQ(fs::last_write_time(victim), old);
    EXPECT_EQ(names(folder_), std::set<std::string>{"victim"});
  }
}

TEST_F(LocalFileHandlersTest, MoveWaitsForTheDestinationToGoThenCopiesAndDeletes) {
  std::ofstream(folder_ / "src") << "new";
  std::ofstream(folder_ / "dest") << "old";
  // The default waits are kept here, and they must outlast the 300 ms until the destination goes.
  std::thread remover([&] {
    std::this_thread::sleep_for(milliseconds(300));
    fs::remove(folder_ / "dest");
  });
  const grpc::Status status = move((folder_ / "src").string(), (folder_ / "dest").string());
  // Join before the assertion: a failing ASSERT returns at once, and destroying a thread that is
  // still joinable ends the process.
  remover.join();
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(contents(folder_ / "dest"), "new");
  EXPECT_FALSE(fs::exists(folder_ / "src"));
}

TEST_F(LocalFileHandlersTest, MoveRefusesADestinationInsideTheSourceAndChangesNothing) {
  const fs::path work = folderWithChildren();
  // The last destination leads through "x" and back, so it is inside the source only once the ".."
  // is resolved.
  for (const fs::path& destination :
       {work / "inside", work / "x" / "deeper", work / "x" / ".." / "y"}) {
    SCOPED_TRACE(destination);
    const grpc::Status status = move(work.string(), destination.string());
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_NE(status.error_message().find("Cannot copy a folder into itself"), std::string::npos)
        << status.error_message();
    // The destination's missing parent may have been made, as for any copy that fails.
    std::set<std::string> left = names(work);
    left.erase("x");
    EXPECT_EQ(left, (std::set<std::string>{"a", "b"}));
  }
  // A sibling whose name merely begins with the source's is no folder of it.
  ASSERT_TRUE(move(work.string(), work.string() + "-copy").ok());
  // "x" is part of the copy because the refused moves above had already made it as a missing
  // parent.
  EXPECT_EQ(names(fs::path(work.string() + "-copy")), (std::set<std::string>{"a", "b", "x"}));
}

TEST_F(LocalFileHandlersTest, MoveCreatesTheMissingParentsOfTheDestination) {
  struct Case {
    const char* destination;
    const char* created;
  };
  // A trailing "/" names the same folder: no stray "x/y/d" appears.
  for (const Case& c : {Case{"x/y/dest", "x/y/dest"}, Case{"p/q/dest/", "p/q/dest"}}) {
    SCOPED_TRACE(c.destination);
    fs::create_directory(folder_ / "src");
    std::ofstream(folder_ / "src" / "inner.txt") << "inner";
    const std::string destination = (folder_ / c.destination).string();
    ASSERT_TRUE(move((folder_ / "src").string(), destination).ok());
    EXPECT_EQ(contents(folder_ / c.created / "inner.txt"), "inner");
    // "dest" has to be the only entry beside itself, so no temporary or misnamed folder is left
    // there.
    EXPECT_EQ(names(fs::path(folder_ / c.created).parent_path()), std::set<std::string>{"dest"});
    EXPECT_FALSE(fs::exists(folder_ / "src"));
  }
}

}  // namespace
}  // namespace vx
