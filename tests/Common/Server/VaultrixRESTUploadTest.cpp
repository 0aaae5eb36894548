#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Constants.h"
#include "Platform/NotificationCenter.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/FakeServerClient.h"
#include "tests/fixtures/FakeUploadReceiver.h"
#include "tests/fixtures/PipeRelease.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeUploadReceiver;
using testing::FakeVaultrixServer;
using testing::Fault;
using testing::serverErrorOf;
using Case = ServerError::Case;

std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
  return bytes;
}

class VaultrixRESTUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("vx-upload-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    observer = platform::NotificationCenter::defaultCenter().addObserver(
        pathContentsChangedNotification(), [this](const std::string& object) {
          std::lock_guard guard(mutex);
          notified.push_back(object);
        });
  }
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    std::filesystem::remove_all(folder);
  }

  FileUpload uploadOf(const std::string& name, const std::string& content,
                      std::uint64_t chunkSize = 1000) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    FileUpload upload;
    upload.fileURL = path;
    upload.targetPath = "/EXTERNAL/logs";
    upload.lastModified = "2026-12-21 10:00:00";
    upload.filesize = content.size();
    upload.chunkSize = chunkSize;
    return upload;
  }
  void run(FakeServerClient& client, FileUpload upload) {
    client.run<bool>([upload](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
      co_await rest.queuedUpload(upload);
      co_return true;
    });
  }
  std::vector<std::string> notifications() {
    std::lock_guard guard(mutex);
    return notified;
  }

  std::filesystem::path folder;
  FakeVaultrixServer server;
  std::uint64_t observer = 0;
  std::mutex mutex;
  std::vector<std::string> notified;
};

TEST_F(VaultrixRESTUploadTest, AFileGoesUpInChunksWithProgress) {
  FakeUploadReceiver receiver(server);
  FakeServerClient client(server);
  const std::string content = patterned(2500);
  auto upload = uploadOf("report.zip", content);
  const auto progress = upload.progress;
  run(client, upload);

  EXPECT_EQ(receiver.content(), content);
  EXPECT_FALSE(receiver.sawGap());
  const auto chunks = receiver.chunks();
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].offset, 0u);
  EXPECT_EQ(chunks[2].offset, 2000u);
  EXPECT_EQ(chunks[2].length, 500u);
  EXPECT_FALSE(chunks[1].complete);
  EXPECT_TRUE(chunks[2].complete);
  EXPECT_EQ(progress->totalUnitCount(), 2501);
  EXPECT_EQ(progress->completedUnitCount(), 2500);
  EXPECT_EQ(notifications(), std::vector<std::string>(3, "/EXTERNAL/logs"));

  const auto request = server.requestsTo("/upload").at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("VAULTRIX-REQUIRE-AUTH"), "1");
  EXPECT_EQ(request.queryValue("appname"), "explorer");
  EXPECT_EQ(request.queryValue("path"), "/EXTERNAL/logs");
  EXPECT_EQ(request.queryValue("date"), "2026-12-21 10:00:00");
  EXPECT_EQ(request.queryValue("filesize"), "2500");
  EXPECT_EQ(request.queryValue("expandzip"), "0");
  EXPECT_EQ(request.queryValue("iflastmodified"), std::nullopt);
  EXPECT_EQ(request.parts.at("filedata").contentType, "application/zip");
}

TEST_F(VaultrixRESTUploadTest, ChunkBoundaries) {
  struct Row {
    std::size_t size;
    std::vector<std::uint64_t> lengths;
  };
  const std::vector<Row> rows = {{0, {0}}, {1000, {1000}}, {1001, {1000, 1}}};
  for (const auto& row : rows) {
    FakeVaultrixServer fresh;
    FakeUploadReceiver receiver(fresh);
    FakeServerClient client(fresh);
    run(client, uploadOf("f" + std::to_string(row.size), patterned(row.size)));
    const auto chunks = receiver.chunks();
    ASSERT_EQ(chunks.size(), row.lengths.size()) << row.size;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].length, row.lengths[i]) << row.size;
      EXPECT_EQ(chunks[i].complete, i + 1 == chunks.size()) << row.size;
    }
  }
}

TEST_F(VaultrixRESTUploadTest, NamesAreSanitisedAndOptionalParametersSentOnlyWhenGiven) {
  FakeUploadReceiver receiver(server);
  FakeServerClient client(server);
  auto named = uploadOf("plain.txt", "abc");
  named.filename = "log:1?.zip";
  named.iflastmodified = 1700000000;
  named.overwrite = true;
  run(client, named);
  run(client, uploadOf("a|b.txt", "abc"));
  const auto requests = server.requestsTo("/upload");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].queryValue("filename"), "log_1_.zip");
  EXPECT_EQ(requests[0].parts.at("filedata").fileName, "log_1_.zip");
  EXPECT_EQ(requests[0].parts.at("filedata").contentType, "text/plain");
  EXPECT_EQ(requests[0].queryValue("iflastmodified"), "1700000000");
  EXPECT_EQ(requests[0].queryValue("overwrite"), "1");
  EXPECT_EQ(requests[1].queryValue("filename"), "a_b.txt");
  EXPECT_EQ(requests[1].queryValue("overwrite"), "0");
}

TEST_F(VaultrixRESTUploadTest, AnAnswerOtherThanOkFailsAfterTheNotification) {
  FakeReply reply;
  reply.body = "Not OK";
  reply.contentType = "text/plain";
  server.reply("/upload", reply);
  FakeServerClient client(server);
  const auto error = serverErrorOf([&] { run(client, uploadOf("a.txt", "abc")); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::GenericErrorFailedUploadFile);
  EXPECT_EQ(notifications().size(), 1u);
}

// Bytes that are no text count as the server's OK only on a reply that the
// upload endpoint gave; a redirect nobody followed never reached it.
TEST_F(VaultrixRESTUploadTest, AnUnfollowedRedirectUploadsNothing) {
  for (int status : {302, 304}) {
    FakeReply reply;
    reply.status = status;
    reply.body = status == 304 ? "" : "\xff\xfe";
    reply.contentType = "application/octet-stream";
    server.reply("/upload", reply);
    FakeServerClient client(server);
    EXPECT_ANY_THROW(run(client, uploadOf("a.txt", "abc"))) << status;
  }
  EXPECT_TRUE(notifications().empty());
}

struct RefusalCase {
  const char* label;
  int status;
  std::string body;
  Case errorCase;
  std::string text;
  std::size_t requests;
};

class VaultrixRESTUploadRefusalTest : public VaultrixRESTUploadTest,
                                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(VaultrixRESTUploadRefusalTest, MapsTheRefusal) {
  const auto& param = GetParam();
  FakeReply reply;
  reply.status = param.status;
  reply.body = param.body;
  reply.contentType = "text/plain";
  server.reply("/upload", reply);
  FakeServerClient client(server, 1);
  const auto error = serverErrorOf([&] { run(client, uploadOf("a.txt", "abc")); });
  ASSERT_TRUE(error) << param.label;
  EXPECT_EQ(error->errorCase(), param.errorCase) << param.label;
  EXPECT_EQ(error->desc(), param.text) << param.label;
  EXPECT_EQ(server.requestCount("/upload"), param.requests) << param.label;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VaultrixRESTUploadRefusalTest,
    ::testing::Values(
        RefusalCase{"locked", 400, "Upload is not allowed because path is locked by bob",
                    Case::LockedByUser, "bob", 1},
        RefusalCase{"no rights", 400, "Sorry: Upload is not allowed here", Case::NoRightsToUpload,
                    "Sorry: Upload is not allowed here", 1},
        RefusalCase{"not utf-8", 400, "\xff\xfe", Case::RetryableError, "", 2},
        RefusalCase{"empty", 400, "", Case::RetryableError, "400 BAD_REQUEST", 2},
        RefusalCase{"status 412", 412, "", Case::ConflictFilePresentOnServerWithDifferentData, "",
                    1},
        RefusalCase{"same name", 400, "Another item exists with the same name",
                    Case::ConflictFilePresentOnServerWithDifferentData, "", 1},
        RefusalCase{"overwrite refused", 400, "Error CLVX-01481",
                    Case::ConflictFilePresentOnServerWithDifferentData, "", 1},
        RefusalCase{"quota", 400, "Error CLVX-01415-00103", Case::InsufficientQuota,
                    "Status Code: 400, Data Length: 22", 1},
        RefusalCase{"cannot upload", 400, "Error CLVX-01415", Case::FileDoesNotExistOnServer, "",
                    1},
        RefusalCase{"precondition", 400, "CLVX-00170", Case::FileDoesNotExistOnServer, "", 1},
        RefusalCase{"no folder", 400, "CLVX-01483", Case::UploadFailedToNonExistentFolder, "", 1},
        RefusalCase{"failed", 400, "Failed: Upload", Case::GenericErrorFailedUploadFile, "", 1},
        RefusalCase{"status 503", 503, "", Case::RetryableError, "503 SERVICE_UNAVAILABLE", 2}),
    test::LabelOfCase());

TEST_F(VaultrixRESTUploadTest, ARetriedChunkIsReadAgainFromItsOffset) {
  FakeUploadReceiver receiver(server);
  server.failNext("/upload", Fault::withStatus(503));
  FakeServerClient client(server, 2);
  const std::string content = patterned(1500);
  run(client, uploadOf("a.bin", content));
  EXPECT_EQ(receiver.content(), content);
  EXPECT_EQ(server.requestCount("/upload"), 3u);
}

TEST_F(VaultrixRESTUploadTest, AnOffsetBeyondTheFileIsRefused) {
  FakeUploadReceiver receiver(server);
  FakeServerClient client(server);
  auto upload = uploadOf("a.bin", "abc");
  upload.offset = 4;
  EXPECT_THROW(run(client, upload), CustomError);
  EXPECT_EQ(server.requestCount("/upload"), 0u);
  upload.offset = 3;
  run(client, upload);
  EXPECT_EQ(receiver.chunks().size(), 1u);
  EXPECT_EQ(receiver.chunks()[0].length, 0u);
}

TEST_F(VaultrixRESTUploadTest, AFileShorterThanDeclaredFailsTheUpload) {
  FakeUploadReceiver receiver(server);
  FakeServerClient client(server);
  auto upload = uploadOf("short.bin", patterned(2500));
  upload.filesize = 3000;
  EXPECT_THROW(run(client, upload), CustomError);
  EXPECT_LT(receiver.receivedBytes(), 3000u);
  for (const auto& chunk : receiver.chunks()) EXPECT_FALSE(chunk.complete);
}

TEST_F(VaultrixRESTUploadTest, AMissingFileFailsBeforeAnythingIsSent) {
  FakeServerClient client(server);
  auto upload = uploadOf("a.bin", "abc");
  upload.fileURL = folder / "missing.bin";
  EXPECT_THROW(run(client, upload), std::system_error);
  EXPECT_EQ(server.requestCount("/upload"), 0u);
}

// A named pipe in the file's place would hold the upload, its queue slot and
// a coroutine thread until somebody wrote to it; a folder is no file either.
TEST_F(VaultrixRESTUploadTest, APipeOrAFolderInTheFilesPlaceFailsWithoutWaiting) {
  FakeServerClient client(server);
  const auto pipe = folder / "pipe.zip";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto subfolder = folder / "folder.zip";
  std::filesystem::create_directories(subfolder);
  for (const auto& place : {pipe, subfolder}) {
    auto upload = uploadOf("a.bin", "abc");
    upload.fileURL = place;
    auto failed = std::async(std::launch::async, [&] {
      try {
        run(client, upload);
      } catch (const std::system_error&) {
        return true;
      }
      return false;
    });
    if (!test::endedWithoutPipeWriter(failed, pipe)) {
      ADD_FAILURE() << place << " held the upload";
      continue;
    }
    EXPECT_TRUE(failed.get()) << place;
  }
  EXPECT_EQ(server.requestCount("/upload"), 0u);
}

TEST_F(VaultrixRESTUploadTest, CancellingTheProgressCancelsTheRunningChunk) {
  server.failNext("/upload", Fault::hang());
  FakeServerClient client(server, 3);
  auto upload = uploadOf("a.bin", patterned(100));
  auto progress = upload.progress;
  auto done = std::async(std::launch::async, [&] {
    try {
      run(client, upload);
    } catch (const HttpError& error) {
      return error.isCancelled();
    } catch (...) {
    }
    return false;
  });
  ASSERT_TRUE(server.waitForInFlight("/upload", 1));
  progress->cancel();
  EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  server.releaseHangs();
  EXPECT_TRUE(done.get());
  EXPECT_EQ(server.requestCount("/upload"), 1u);
}

}  // namespace
}  // namespace vx
