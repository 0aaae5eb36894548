/*
 * Compares the compiled protobuf schema with hand-written method tables for three RPC services. A
 * ServiceCase pairs a service name with its table, and the parameterised test finds the service
 * through findService, then walks schema and table side by side by index. Two plain tests read the
 * schema without the tables: one counts the server-streaming methods of Stelvo, the other requires
 * an empty package name. No RPC is made; the tests read descriptors alone. A change to a service
 * in the schema therefore needs the matching row changed at the same position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rpc/SchemaPool.h"

namespace {

using google::protobuf::ServiceDescriptor;

// The method tables that the other processes are built from; order, kinds and
// message types are all part of the wire contract.
struct MethodRow {
  const char* name;
  // Compared with the full name of the message type. The schema has no package, so a top-level
  // message is written bare, as in "SetSettingsParams"; a nested one would need its outer message
  // and a dot in front.
  const char* request;
  const char* reply;
  // True when the server answers with a stream of replies. There is no column for client
  // streaming, because the test requires it to be off for each method.
  bool streams;
};

// Rows stand in the order the service declares its methods, since a row is matched by index and
// not looked up by name. Swapping the first two would fail on the names alone: SetSettings and
// DelSettings share the same request, reply and streaming flag. A method added in the middle of
// the service needs its row at that same place, or the rows after it are compared with the wrong
// methods.
const std::vector<MethodRow> kStelvoMethods = {
    {"SetSettings", "SetSettingsParams", "EmptyResult", false},
    {"DelSettings", "SetSettingsParams", "EmptyResult", false},
    {"GetSettings", "GetSettingsParams", "Settings", false},
    {"GetSettingsStream", "GetSettingsParams", "Settings", true},
    {"GetDomains", "GetDomainsParams", "Domains", false},
    {"GetDomainByName", "DomainName", "Domain", false},
    {"GetDomainsStream", "GetDomainsParams", "Domains", true},
    {"AddDomain", "EmptyParams", "Domain", false},
    {"Start", "StartParams", "StartResult", false},
    {"Version", "VersionParams", "VersionResult", false},
    {"Exit", "EmptyParams", "ExitResult", false},
    {"GetXmlConfig", "GetXmlConfigParams", "GetXmlConfigResult", false},
    {"GetRefreshedDirs", "GetRefreshedDirsParams", "RefreshedDirsResult", true},
    {"RemoveDomain", "RemoveDomainParams", "EmptyResult", false},
    {"WaitForFullDiskAccessRetry", "EmptyParams", "FullDiskAccessRetry", true},
    {"GetESClientStatus", "GetESClientStatusParams", "ESClientStatus", false},
    {"RetryStartESClient", "EmptyParams", "EmptyResult", false},
    {"ListAvailableTestingOperations", "ListAvailableTestingOperationsParams", "TestingOperations",
     false},
    {"RunTestingOperations", "RunTestingOperationsParams", "RunTestingOperationsResults", false},
    {"EvictAll", "EvictAllParams", "EmptyResult", false},
    {"WaitForStabilization", "WaitForStabilizationParams", "EmptyResult", false},
    {"GetPendingOperations", "GetPendingOperationsParams", "PendingOperations", false},
    {"WaitForAllPendingOperations", "WaitForAllPendingOperationsParams", "EmptyResult", false},
    {"GetFileIdentifierForPath", "GetFileIdentifierForPathParams", "GetFileIdentifierForPathResult",
     false},
    {"GetAutoupdates", "GetAutoupdatesParams", "SingleAutoUpdate", true},
    {"GetEvent", "GetEventParams", "SingleUiEvent", true},
    {"AddEvent", "SingleUiEvent", "EmptyResult", false},
    {"Reauthenticate", "ReauthenticateParams", "ReauthenticateResult", false},
    {"GetSyncChangeNotifications", "GetSyncChangeNotificationsParams",
     "GetSyncChangeNotificationsResult", true},
    {"SetCookiesFromHTTPHeaders", "SetCookiesFromHTTPHeadersParams",
     "SetCookiesFromHTTPHeadersResult", false},
    {"GetGitRevisionAndDate", "EmptyParams", "GitResult", false},
    {"TouchFile", "TouchFileParams", "EmptyResult", false},
    {"MoveItemsBetweenDifferentStorages", "MoveItemsBetweenDifferentStoragesParams", "EmptyResult",
     false},
    {"GetActivitiesStream", "GetActivitiesStreamParams", "Activities", true},
    {"AddActivity", "AddActivityParams", "EmptyResult", false},
    {"ClearActivities", "ClearActivitiesParams", "EmptyResult", false},
    {"ResetServerLatency", "ResetServerLatencyParams", "EmptyResult", false},
    {"GetPinRootItems", "GetPinRootItemsParams", "PinRootItems", true},
    {"SetPinRootItems", "SetPinRootItemsParams", "EmptyResult", false},
    {"SetPinRootItem", "SetPinRootItemParams", "EmptyResult", false},
    {"GetTransfersStream", "GetTransfersStreamParams", "RpcTransfers", true},
    {"AddTransfer", "AddTransferParams", "AddTransferResult", false},
    {"UpdateTransfer", "UpdateTransferParams", "UpdateTransferResult", false},
    {"RemoveTransfer", "RemoveTransferParams", "EmptyResult", false},
    {"CancelTransfer", "CancelTransferParams", "EmptyResult", false},
    {"SignalLogout", "EmptyParams", "EmptyResult", false},
    {"SignalUnpinAllItems", "UnpinAllItemsParams", "UnpinAllItemsResult", false},
    {"DeleteItem", "DeleteItemParams", "EmptyResult", false},
    {"UpdateLogInformation", "EmptyParams", "EmptyResult", false},
    {"SendUserFeedback", "SendUserFeedbackParams", "EmptyResult", false},
    {"OnTestStarted", "OnTestStartedParams", "EmptyResult", false},
    {"LogMessage", "LogMessageParams", "EmptyResult", false},
    {"GetShareForPath", "GetShareForPathParams", "GetShareForPathResult", false},
    {"QuickShare", "QuickShareParams", "QuickShareResult", false},
    {"DeleteShare", "DeleteShareParams", "DeleteShareResult", false},
    {"AddGroupToShare", "AddGroupToShareParams", "AddGroupToShareResult", false},
    {"GetRandomPassword", "GetRandomPasswordParams", "GetRandomPasswordResult", false},
    {"SetGroupAccessForShare", "SetGroupAccessForShareParams", "SetGroupAccessForShareResult",
     false},
    {"SetUserAccessForShare", "SetUserAccessForShareParams", "SetUserAccessForShareResult", false},
    {"AddUserToShare", "AddUserToShareParams", "AddUserToShareResult", false},
    {"SetAllowPublicAccess", "SetAllowPublicAccessParams", "SetAllowPublicAccessResult", false},
    {"UpdateShare", "UpdateShareParams", "UpdateShareResult", false},
    {"UpdateShareLink", "UpdateShareLinkParams", "UpdateShareLinkResult", false},
    {"DeleteGroupFromShare", "DeleteGroupFromShareParams", "DeleteGroupFromShareResult", false},
    {"GetSharePassword", "GetSharePasswordParams", "GetSharePasswordResult", false},
    {"DeleteUserFromShare", "DeleteUserFromShareParams", "DeleteUserFromShareResult", false},
    {"SearchGroups", "SearchGroupsParams", "SearchGroupsResult", false},
    {"GetGroupAccessForShare", "GetGroupAccessForShareParams", "GetGroupAccessForShareResult",
     false},
    {"GetUserAccessForShare", "GetUserAccessForShareParams", "GetUserAccessForShareResult", false},
    {"GetShareActivityForShare", "GetShareActivityForShareParams", "GetShareActivityForShareResult",
     false},
    {"AddUsersToShare", "AddUsersToShareParams", "AddUsersToShareResult", false},
    {"GetPathShareWithPermissions", "GetPathShareWithPermissionsParams",
     "GetPathShareWithPermissionsResult", false},
    {"SendShareToEmail", "SendShareToEmailParams", "SendShareToEmailResult", false},
    {"GetEmailTemplate", "GetEmailTemplateParams", "GetEmailTemplateResult", false},
    {"GetEmailSubject", "GetEmailSubjectParams", "GetEmailSubjectResult", false},
    {"GetProfileSettings", "GetProfileSettingsParams", "GetProfileSettingsResult", false},
    {"SearchProfiles", "SearchProfilesParams", "SearchProfilesResult", false},
    {"GetFileInfo", "GetFileInfoParams", "GetFileInfoResult", false},
    {"GetShareForId", "GetShareForIdParams", "GetShareForIdResult", false},
    {"GetCustomizationData", "GetCustomizationDataParams", "GetCustomizationDataResult", false},
    {"GetSystemStatus", "GetSystemStatusParams", "GetSystemStatusResult", false},
    {"GetUploadForm", "GetUploadFormParams", "GetUploadFormResult", false},
    {"GetAuthInfo", "GetAuthInfoParams", "GetAuthInfoResult", false},
    {"DriverIsAvailable", "EmptyParams", "DriverIsAvailableResult", false},
    {"OpenWebDrmFile", "OpenWebDrmFileParams", "OpenWebDrmFileResult", false},
    {"GetConflictsStream", "GetConflictsStreamParams", "ConflictEntries", true},
    {"DismissConflict", "DismissConflictParams", "DismissConflictResponse", false},
    {"GetUserAgent", "EmptyParams", "GetUserAgentResult", false},
    {"Select2FAMethod", "Select2FAMethodParams", "Select2FAMethodResult", false},
};

// This is a service of its own, so its indexes start again at 0. Its one streaming row,
// GetUpdateLogInformationStream, is not part of the count of eleven below, which covers Stelvo
// alone.
const std::vector<MethodRow> kStelvoMacMethods = {
    {"TestMacOnlyCall", "TestMacParams", "TestMacResult", false},
    {"SignalDirRefreshed", "SignalDirRefreshedParams", "EmptyResult", false},
    {"SetESClientStatus", "SetESClientStatusParams", "EmptyResult", false},
    {"SetRuntimeId", "SetRuntimeIdParams", "EmptyResult", false},
    {"NotifySignInAction", "NotifySignInActionParams", "EmptyResult", false},
    {"GetUpdateLogInformationStream", "EmptyParams", "EmptyResult", true},
    {"FileInfoMac", "FileInfoMacParams", "FileInfoMacResult", false},
};

// Only the names and messages of the four calls the backend makes are fixed;
// the other seven are named after their messages.
const std::vector<MethodRow> kRpcProviderMethods = {
    {"Version", "ProviderVersionParams", "ProviderVersionResult", false},
    {"Pin", "PinParams", "PinResult", false},
    {"FileInfo", "ProviderFileInfoParams", "ProviderFileInfoResult", false},
    {"OpenInBrowser", "OpenInBrowserParams", "OpenInBrowserResult", false},
    {"Change", "ChangeParams", "ChangeResult", false},
    {"Evict", "EvicParams", "EvictResult", false},
    {"SetStabilizing", "SetStabilizingParams", "SetStabilizingResult", false},
    {"OpenFile", "OpenFileParams", "OpenFileResult", false},
    {"CloseFile", "CloseFileParams", "CloseFileResult", false},
    {"UnlinkFile", "UnlinkFileParams", "UnlinkFileResult", false},
    {"AsyncLockedFiles", "AsyncLockedFilesParams", "AsyncLockedFilesResult", false},
};

// One parameter of the table test: which service to look up and the rows it must match.
struct ServiceCase {
  // Serves as the lookup key and also as the suffix of the test name. GoogleTest accepts only
  // letters, digits and underscores there, so a dotted name would need converting first.
  const char* fullName;
  // Not owned. It points at one of the tables above, which have static storage and so outlive the
  // tests.
  const std::vector<MethodRow>* methods;
};

class ServiceTableTest : public ::testing::TestWithParam<ServiceCase> {};

// Walks the service by index and compares each method with the row at the same index. A missing
// service or a different number of methods ends the test early; differences within a row are
// collected, so one run reports them all.
TEST_P(ServiceTableTest, MethodsMatchTheSharedTableInOrder) {
  const ServiceCase& c = GetParam();
  const ServiceDescriptor* service = vx::test::findService(c.fullName);
  ASSERT_NE(service, nullptr);
  // Has to be fatal and come before the loop: the loop is bounded by the schema's count, and with
  // fewer rows than methods the index below would run past the end of the table.
  ASSERT_EQ(service->method_count(), static_cast<int>(c.methods->size()));
  for (int i = 0; i < service->method_count(); ++i) {
    const auto* method = service->method(i);
    const MethodRow& row = (*c.methods)[static_cast<std::size_t>(i)];
    // Adds the position and expected name to any failure in this pass, for example "2
    // GetSettings". Without it, a failed streaming check would show two booleans and not say which
    // method they belong to.
    SCOPED_TRACE(std::to_string(i) + " " + row.name);
    EXPECT_EQ(method->name(), row.name);
    // The input and output types are resolved descriptors, so this compares the message actually
    // used, not the text written in the schema file.
    EXPECT_EQ(method->input_type()->full_name(), row.request);
    EXPECT_EQ(method->output_type()->full_name(), row.reply);
    EXPECT_EQ(method->server_streaming(), row.streams);
    // Holds for all three services: a call takes a single request, whether it gives one reply or a
    // stream.
    EXPECT_FALSE(method->client_streaming());
  }
}

// Runs the table test once per service. A new service needs its own table and a ServiceCase here,
// and its schema file has to be reachable from the tables named in schemaPool, or the lookup gives
// null.
INSTANTIATE_TEST_SUITE_P(Schema, ServiceTableTest,
                         ::testing::Values(ServiceCase{"Stelvo", &kStelvoMethods},
                                           ServiceCase{"StelvoMac", &kStelvoMacMethods},
                                           ServiceCase{"RpcProvider", &kRpcProviderMethods}),
                         [](const ::testing::TestParamInfo<ServiceCase>& info) {
                           // Names each instance after its service, as in
                           // Schema/ServiceTableTest.MethodsMatchTheSharedTableInOrder/StelvoMac,
                           // instead of by number. The names must be unique within the suite.
                           return std::string(info.param.fullName);
                         });

// Counts from the schema and not from kStelvoMethods, so a streaming flag flipped in both places
// at once still fails here. The plain tests can share the suite name because the parameterised
// ones run under the prefix Schema/.
TEST(ServiceTableTest, ElevenStelvoMethodsStream) {
  const ServiceDescriptor* stelvo = vx::test::findService("Stelvo");
  ASSERT_NE(stelvo, nullptr);
  int streaming = 0;
  for (int i = 0; i < stelvo->method_count(); ++i) {
    if (stelvo->method(i)->server_streaming()) ++streaming;
  }
  // Must be updated by hand whenever a streaming method is added to or removed from Stelvo.
  EXPECT_EQ(streaming, 11);
}

// A gRPC path is a slash, the full service name, a slash and the method name, as in
// /Stelvo/Version. A package p would turn that into /p.Stelvo/Version, and peers built without the
// package would no longer find the method.
TEST(ServiceTableTest, SchemaHasNoPackageSoPathsStartWithTheServiceName) {
  for (const char* name : {"Stelvo", "StelvoMac", "RpcProvider"}) {
    const ServiceDescriptor* service = vx::test::findService(name);
    ASSERT_NE(service, nullptr) << name;
    EXPECT_EQ(service->file()->package(), "") << service->file()->name();
    // Follows from the empty package, but states directly what the path depends on: nothing stands
    // in front of the service name.
    EXPECT_EQ(service->full_name(), service->name());
  }
}

}  // namespace
