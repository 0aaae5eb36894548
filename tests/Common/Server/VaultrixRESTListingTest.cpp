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

constexpr const char* listPath = "/core/getfilelist";
constexpr const char* recordPath = "/core/fileinfo";

const std::string folderEntry =
    "<entry><path>/EXTERNAL/share/docs</path><type>dir</type><candownload>1</candownload>"
    "<canupload>1</canupload><canrename>0</canrename><isdownloadstable>1</isdownloadstable>"
    "<isdatasyncable>1</isdatasyncable><etag>e1</etag><modifiedepochutc>100.5</modifiedepochutc>"
    "<drmwebviewer>1</drmwebviewer><lastmodifiedby>bob</lastmodifiedby></entry>";
const std::string fileEntry =
    "<entry><path>/EXTERNAL/share/a.txt</path><type>file</type><fullsize>42</fullsize>"
    "<candownload>1</candownload><canupload>0</canupload><canrename>1</canrename>"
    "<candelete>0</candelete><drmwebviewer>yes</drmwebviewer></entry>";

class VaultrixRESTListingTest : public ::testing::Test {
 protected:
  FileListing list(FakeServerClient& client, const std::string& path, bool lockCheck = false) {
    return client.run<FileListing>([path, lockCheck](VaultrixREST& rest) {
      return rest.listFilesForPath(path, FileSort::date, false, lockCheck);
    });
  }
  ProviderFileExtraInfo record(FakeServerClient& client, const std::string& path) {
    return client.run<ProviderFileExtraInfo>(
        [path](VaultrixREST& rest) { return rest.recordForFileAtPath(path); });
  }
  FakeVaultrixServer server;
};

TEST_F(VaultrixRESTListingTest, AFolderBecomesItemsWithTheirFlagsAndTheMeta) {
  server.reply(listPath, "<entries><meta><result>1</result><total>2</total></meta>" + folderEntry +
                             fileEntry + "</entries>");
  FakeServerClient client(server);
  const auto listing = list(client, "/EXTERNAL/share");
  ASSERT_EQ(listing.items.size(), 2u);
  const auto& folder = listing.items[0];
  EXPECT_EQ(folder.name, "docs");
  EXPECT_EQ(folder.flags,
            FileFlags::Directory | FileFlags::RenameDenied | FileFlags::DirectLinkAllowed);
  EXPECT_EQ(folder.etag, "e1");
  EXPECT_EQ(folder.lastmodified, 100.5);
  EXPECT_TRUE(folder.drmwebviewer);
  EXPECT_EQ(folder.lastmodifiedby, "bob");
  const auto& file = listing.items[1];
  EXPECT_EQ(file.size, 42u);
  EXPECT_EQ(file.flags, FileFlags::WriteDenied | FileFlags::DeleteDenied |
                            FileFlags::IsDownloadUnstable | FileFlags::NonSyncableItem |
                            FileFlags::DirectLinkAllowed);
  EXPECT_FALSE(file.drmwebviewer);
  EXPECT_EQ(file.lastmodifiedby, "");
  EXPECT_EQ(listing.meta.at("total"), "2");
  EXPECT_EQ(listing.meta.at("path"), "/EXTERNAL/share");

  const auto request = server.requestsTo(listPath).at(0);
  EXPECT_EQ(request.formValue("path"), "/EXTERNAL/share");
  EXPECT_EQ(request.formValue("sortby"), "date");
  EXPECT_EQ(request.formValue("sortdir"), "-1");
  EXPECT_EQ(request.header("VAULTRIX-REQUIRE-AUTH"), "1");
  EXPECT_EQ(client->networkCallCounter, 1u);
}

TEST_F(VaultrixRESTListingTest, MetaKeepsItsOwnPathAndMayComeWithoutEntries) {
  server.reply(listPath, "<entries><meta><path>/other</path></meta></entries>");
  FakeServerClient client(server);
  const auto listing = list(client, "");
  EXPECT_TRUE(listing.items.empty());
  EXPECT_EQ(listing.meta.at("path"), "/other");
}

TEST_F(VaultrixRESTListingTest, ALockCheckIsNeverAskedOfTheServer) {
  server.reply(listPath, "<entries><meta/></entries>");
  FakeServerClient client(server);
  list(client, "/x", true);
  EXPECT_EQ(server.requestsTo(listPath).at(0).formValue("checkcslock"), std::nullopt);
}

TEST_F(VaultrixRESTListingTest, ALockCheckKeepsRetryingWithinItsWindow) {
  const auto failThreeTimes = [](FakeVaultrixServer& target) {
    target.replySequence(listPath,
                         {FakeReply::xml("", 503), FakeReply::xml("", 503), FakeReply::xml("", 503),
                          FakeReply::xml("<entries><meta/></entries>")});
  };
  failThreeTimes(server);
  FakeServerClient windowed(server, 2);
  list(windowed, "/x", true);
  EXPECT_EQ(server.requestCount(listPath), 4u);
  EXPECT_EQ(windowed.delaySeconds(), (std::vector<std::uint64_t>{2, 2}));

  FakeVaultrixServer plain;
  failThreeTimes(plain);
  FakeServerClient counted(plain, 2);
  const auto error = serverErrorOf([&] { list(counted, "/x", false); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->desc(), "503 SERVICE_UNAVAILABLE");
  EXPECT_EQ(plain.requestCount(listPath), 3u);
  EXPECT_EQ(counted.delaySeconds(), (std::vector<std::uint64_t>{2}));
}

TEST_F(VaultrixRESTListingTest, ResultZeroFollowsTheCatalogue) {
  struct Row {
    std::string message;
    bool fails;
  };
  const std::vector<Row> rows = {{"Failed CLVX-01416 download", true},
                                 {"Failed CLVX-01401 rename", false},
                                 {"no code here", false}};
  for (const auto& row : rows) {
    server.reply(listPath, "<entries><meta><result>0</result><message>" + row.message +
                               "</message></meta></entries>");
    FakeServerClient client(server, 0);
    const auto error = serverErrorOf([&] { list(client, "/p"); });
    EXPECT_EQ(error.has_value(), row.fails) << row.message;
    if (error) {
      EXPECT_EQ(error->errorCase(), Case::RetryableError);
      EXPECT_EQ(error->desc(), "CLVX-01416 cannot download file");
    }
  }
}

TEST_F(VaultrixRESTListingTest, AReplyWithoutMetaIsAListError) {
  server.reply(listPath, "this is not xml");
  FakeServerClient client(server);
  EXPECT_THROW(
      {
        try {
          list(client, "/p");
        } catch (const CustomError& error) {
          EXPECT_EQ(error.message(), "List error");
          throw;
        }
      },
      CustomError);
  EXPECT_EQ(server.requestCount(listPath), 1u);
}

TEST_F(VaultrixRESTListingTest, AnExpiredSessionLogsInAgainAndListsOnceMore) {
  server.replySequence(listPath,
                       {FakeReply::xml("", 401), FakeReply::xml("<entries><meta/></entries>")});
  server.reply("/core/loginguest", commandReply("1"));
  FakeServerClient client(server);
  list(client, "");
  EXPECT_EQ(server.requestCount(listPath), 2u);
  EXPECT_EQ(server.requestCount("/core/loginguest"), 1u);
  EXPECT_EQ(client.reportedKinds(),
            (std::vector{Setting::SessionError, Setting::NoError, Setting::NoError}));
}

TEST_F(VaultrixRESTListingTest, AFailedReauthenticationEndsTheListing) {
  server.reply(listPath, FakeReply::xml("", 401));
  server.reply("/core/loginguest", FakeReply::xml(commandReply("0", "CLVX-00161"), 400));
  FakeServerClient client(server);
  const auto error = serverErrorOf([&] { list(client, ""); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::InvalidUserNameOrPassword);
  EXPECT_EQ(server.requestCount(listPath), 1u);
}

TEST_F(VaultrixRESTListingTest, OneFilesRecordIsLookedUp) {
  server.reply(recordPath,
               "<fileinfo><entry><path>/EXTERNAL/share/a.txt</path><fullsize>7</fullsize>"
               "<lastmodifiedby>carol</lastmodifiedby><drmwebviewer>true</drmwebviewer>"
               "</entry></fileinfo>");
  FakeServerClient client(server);
  const auto file = record(client, "/EXTERNAL/share/a.txt");
  EXPECT_EQ(file.name, "a.txt");
  EXPECT_EQ(file.size, 7u);
  EXPECT_EQ(file.lastmodifiedby, "carol");
  EXPECT_FALSE(file.drmwebviewer);
  const auto request = server.requestsTo(recordPath).at(0);
  EXPECT_EQ(request.formValue("file"), "/EXTERNAL/share/a.txt");
  EXPECT_EQ(request.formValue("includeextrafields"), "1");
  EXPECT_EQ(request.header("VAULTRIX-REQUIRE-AUTH"), "1");
}

TEST_F(VaultrixRESTListingTest, ARecordNeedsExactlyOneEntry) {
  for (const char* reply : {"<fileinfo/>", "<fileinfo><entry/><entry/></fileinfo>"}) {
    server.reply(recordPath, reply);
    FakeServerClient client(server);
    const auto error = serverErrorOf([&] { record(client, "/a"); });
    ASSERT_TRUE(error) << reply;
    EXPECT_EQ(error->errorCase(), Case::FileDoesNotExistOnServer) << reply;
  }
}

TEST_F(VaultrixRESTListingTest, RecordLookupRetriesThenGivesUp) {
  server.reply(recordPath, FakeReply::xml("", 500));
  FakeServerClient client(server, 2);
  const auto error = serverErrorOf([&] { record(client, "/a"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->desc(), "500 INTERNAL_SERVER_ERROR");
  EXPECT_EQ(server.requestCount(recordPath), 3u);
  EXPECT_EQ(client.delaySeconds(), (std::vector<std::uint64_t>{2}));
}

TEST_F(VaultrixRESTListingTest, RecordLookupReauthenticatesOnce) {
  server.reply(recordPath, FakeReply::xml("", 401));
  server.reply("/core/loginguest", commandReply("1"));
  FakeServerClient client(server);
  const auto error = serverErrorOf([&] { record(client, "/a"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::SessionError);
  EXPECT_EQ(server.requestCount(recordPath), 2u);
  EXPECT_EQ(server.requestCount("/core/loginguest"), 1u);
}

TEST_F(VaultrixRESTListingTest, RecordPathReadsThePathKey) {
  EXPECT_EQ(VaultrixREST::recordPath({{"path", "/a"}}), "/a");
  EXPECT_EQ(VaultrixREST::recordPath({{"name", "a"}}), std::nullopt);
}

}  // namespace
}  // namespace vx
