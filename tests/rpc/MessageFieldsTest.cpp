/*
 * Pins the whole message schema to a table written out by hand, so that a change to the schema
 * fails a test until the table is changed with it. Each message is looked up in the descriptor
 * pool by name, its fields are rendered as one line of text, and that text is compared with the
 * row. A second test compares the two sets of message names, which catches a message that has no
 * row. A third checks properties the text does not carry: packing, oneofs and maps. The tests
 * share only the constant table and the schema from SchemaPool.h, so they can run in any order.
 */
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/rpc/SchemaPool.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// Every message of the schema with its fields in declaration order: number,
// name as spelled in the schema, `repeated` or `optional` where it applies, and
// type. The user-interface application, the File Provider extension and the ES
// client are built from the same schema, so a field renumbered, renamed,
// retyped or given presence here breaks them without any error on either side.
struct MessageRow {
  // Full protobuf name, without a leading dot. The same string serves as lookup key, as failure
  // label and as member of the expected name set, so it has to match `full_name()` exactly. A
  // package added to the schema would put a prefix on that name and the bare names here would no
  // longer be found.
  const char* name;
  // Must equal the output of `layoutOf` character for character, single spaces and "; " separators
  // included, with no separator at the end. A message without fields has an empty string here, not
  // a null pointer, because the value is compared with a `std::string`. Gaps in the numbering are
  // part of the record: `TestingOperation` goes from 4 to 6, and
  // `GetPathShareWithPermissionsEntry` from 5 to 7.
  const char* fields;
};

// Rows are found by name, so their order and the grouping by schema file are for the reader only
// and no test checks them. Long layouts are split into adjacent literals that the compiler joins,
// which makes the space at a break count: "6 " followed by "etag string" gives "6 etag string".
// When a message is added, removed or changed in the schema, its row has to change in the same
// step. Enum types appear by name only; their values are not recorded here.
const MessageRow kMessages[] = {
    // item_identity.proto
    {"ItemVersion", "1 size uint64; 2 lastModified int64; 3 parentid int64; 4 name string"},
    {"FileIdentifier", "1 id int64"},
    // rpc_provider.proto
    {"ProviderVersionParams", "1 version int32"},
    {"ProviderVersionResult", "1 version int32; 2 ruuid string; 3 serverVersion string"},
    {"PinParams", "1 pin bool; 2 paths repeated string; 3 identifier repeated string"},
    {"PinResult", ""},
    {"ProviderFileInfoParams", "1 path string"},
    {"ProviderFileInfoResult",
     "1 pinRoot bool; 2 inPinnedPath bool; 3 materialized bool; 4 locked bool; 5 pinned bool; 6 "
     "etag string; 7 canPin bool; 8 canUnpin bool; 9 lastModified double; 10 inSync bool; 11 "
     "directLinksSet bool; 12 dataSyncable bool"},
    {"OpenInBrowserParams", "1 path string"},
    {"OpenInBrowserResult", "1 ok bool"},
    {"ChangeParams", "1 relDir string; 2 initiator string; 3 fullPath string"},
    {"ChangeResult", "1 ok bool"},
    {"EvicParams", "1 path string"},
    {"EvictResult", ""},
    {"SetStabilizingParams", "1 stabilizing bool"},
    {"SetStabilizingResult", ""},
    {"OpenFileParams",
     "1 path string; 2 fileID uint64; 3 processDesc string; 4 forWrite bool; 5 forRename bool; 6 "
     "renameTargetParent bool"},
    {"OpenFileResult", "1 canWrite bool; 2 locked bool; 3 lockedFileDBID int64"},
    {"CloseFileParams",
     "1 path string; 2 fileID uint64; 3 processDesc string; 4 modified bool; 5 locked bool; 6 "
     "lockedFileDBID int64"},
    {"CloseFileResult", ""},
    {"UnlinkFileParams", "1 path string; 2 fileID uint64; 3 processDesc string"},
    {"UnlinkFileResult", ""},
    {"AsyncLockedFilesParams", ""},
    {"SingleAsyncLockedFile", "1 fileID uint64; 2 lockedFileDBID int64"},
    {"AsyncLockedFilesResult", "1 lockedFiles repeated SingleAsyncLockedFile"},
    // stelvo_activities.proto
    {"GetActivitiesStreamParams", "1 domain Domain"},
    {"RpcActivity",
     "1 id uint64; 2 type RpcActivity.ActivityType; 3 itemType RpcActivity.ItemType; 4 pos "
     "RpcActivity.ActivityPos; 5 relPath1 string; 6 relPath2 string; 7 size uint64; 8 timestamp "
     "double; 9 result RpcActivity.Result; 10 errormsg string; 11 lockedBy string"},
    {"Activities", "1 activities repeated RpcActivity"},
    {"AddActivityParams", "1 domain Domain; 2 activity RpcActivity"},
    {"ClearActivitiesParams", "1 domain Domain"},
    {"ResetServerLatencyParams",
     "1 domain Domain; 2 callTimeAvgNanoseconds double; 3 callTimeStddev double"},
    {"GetPinRootItemsParams", "1 domain Domain"},
    {"PinRootItem",
     "1 relPath string; 2 identifier string; 3 size uint64; 4 itemType PinRootItem.ItemType"},
    {"PinRootItems", "1 pinnedItems repeated PinRootItem"},
    {"SetPinRootItemsParams", "1 domain Domain; 2 pinnedItems PinRootItems"},
    {"SetPinRootItemParams", "1 domain Domain; 2 identifier string; 3 pin PinState; 4 path string"},
    {"UnpinAllItemsParams", "1 domain Domain"},
    {"UnpinAllItemsResult", "1 OK bool"},
    {"GetTransfersStreamParams", "1 domain Domain"},
    {"RpcTransfer",
     "1 id int64; 2 transferType RpcTransferType; 3 relPath string; 4 completedUnitCount int64; 5 "
     "totalUnitCount int64; 6 throughputBps int64; 7 estimatedTimeRemainingSeconds double; 8 del "
     "bool; 9 canCancel bool"},
    {"RpcTransfers", "1 transfers repeated RpcTransfer"},
    {"AddTransferParams",
     "1 domain Domain; 2 transferType RpcTransferType; 3 relPath string; 4 totalUnitCount int64; 5 "
     "canCancel bool"},
    {"AddTransferResult", "1 id int64"},
    {"UpdateTransferParams",
     "1 id int64; 2 completedUnitCount int64; 3 totalUnitCount int64; 4 throughputBps int64; 5 "
     "estimatedTimeRemainingSeconds double"},
    {"UpdateTransferResult", "1 canceled bool"},
    {"RemoveTransferParams", "1 id int64"},
    {"CancelTransferParams", "1 id int64"},
    {"DeleteItemParams", "1 domain Domain; 2 identifier string"},
    {"SendUserFeedbackParams",
     "1 domain Domain; 2 email string; 3 message string; 4 displayVersion string"},
    {"OnTestStartedParams", "1 testName string; 2 domain Domain"},
    {"LogMessageParams", "1 level string; 2 message string; 3 domain Domain"},
    // stelvo_auth.proto
    {"GetUploadFormParams", "1 domain Domain; 2 shareid string"},
    {"GetUploadFormResult", "1 uploadform string"},
    {"GetAuthInfoParams", "1 serverurl string"},
    {"GetAuthInfoResult", "1 isssoenforced bool"},
    {"DriverIsAvailableResult", "1 is_available bool"},
    {"OpenWebDrmFileParams", "1 path string"},
    {"OpenWebDrmFileResult", ""},
    {"GetUserAgentResult", "1 userAgent string"},
    {"Select2FAMethodParams", "1 domain Domain; 2 method SingleUiEvent.MethodsFor2FA"},
    {"Select2FAMethodResult", "1 status StartResults; 2 message string"},
    // stelvo_conflicts.proto
    {"GetConflictsStreamParams", "1 domain Domain"},
    {"ConflictEntry", "1 id int64; 2 file_path string; 3 timestamp double; 4 original_path string"},
    {"ConflictEntries", "1 conflicts repeated ConflictEntry"},
    {"DismissConflictParams", "1 domain Domain; 2 id int64"},
    {"DismissConflictResponse", "1 success bool"},
    // stelvo_control.proto
    {"StartParams", "1 domain Domain; 2 loginOnly bool; 3 interactiveScheduling bool"},
    {"StartResult", "1 status StartResults; 2 message string"},
    {"VersionParams", "1 version int32"},
    {"VersionResult", "1 version int32; 2 testMode bool; 3 logPath string"},
    {"GitResult", "1 revision string; 2 buildDate string"},
    {"ExitResult", "1 code int32"},
    {"GetXmlConfigParams", ""},
    {"GetXmlConfigResult", "1 ok bool; 2 data string"},
    {"GetRefreshedDirsParams", "1 domain Domain"},
    {"RefreshedDirsResult", "1 dirs repeated string"},
    {"RemoveDomainParams", "1 domain Domain; 2 domainRemovalMode optional AFPDomainRemovalMode"},
    {"FullDiskAccessRetry", "1 ok bool"},
    {"ESClientStatus", "1 status ESClientStatusEnum"},
    // stelvo_domains.proto
    {"EmptyParams", ""},
    {"EmptyResult", ""},
    {"TestParams", "1 key string"},
    {"TestResult", "1 key string"},
    {"DomainName", "1 name string"},
    {"GetDomainsParams", "1 withNew bool"},
    {"Domain", "1 id string; 2 name string; 3 state Domain.DomainState; 4 created double"},
    {"Domains", "1 domains repeated Domain"},
    {"Setting",
     "1 key Setting.SettingKey; 2 value string; 3 del bool; 4 encrypted bool; 5 overridden bool; 6 "
     "fromDefault bool; 7 fromRmc bool"},
    {"Settings", "1 settings repeated Setting"},
    {"SetSettingsParams", "1 domain Domain; 2 settings repeated Setting"},
    {"GetSettingsParams", "1 domain Domain"},
    // stelvo_events.proto
    {"SingleUiEvent",
     "1 eventType SingleUiEvent.UiEventType; 2 domain Domain; 3 importance "
     "SingleUiEvent.Importance; 4 areas repeated SingleUiEvent.Area; 5 devauthRequiredType "
     "SingleUiEvent.DevAuthRequiredType; 6 method2FA SingleUiEvent.MethodsFor2FA; 7 token2FA "
     "string; 8 loginResult StartResults; 9 loginFailureMsg string; 10 rmcMessage string; 11 "
     "filePath string; 12 lockedBy string; 13 lockError SingleUiEvent.LockError; 14 errorMsg "
     "string; 15 directLinkURL string; 16 updateVersion string; 17 conflictingFilePath string; 18 "
     "backupMethod2FA SingleUiEvent.MethodsFor2FA"},
    // stelvo_mac.proto
    {"TestMacParams", "1 isItCool bool"},
    {"TestMacResult", "1 itIsVeryCool bool"},
    {"SignalDirRefreshedParams", "1 dir string; 2 domain Domain"},
    {"SetESClientStatusParams", "1 status ESClientStatusEnum"},
    {"SetRuntimeIdParams", "1 domain Domain; 2 runtimeId string"},
    {"NotifySignInActionParams", "1 domain Domain"},
    {"FileInfoMacParams", "1 domain Domain; 2 path string"},
    {"FileInfoMacResult", "1 directLink bool; 2 isDataSyncable bool"},
    // stelvo_server_info.proto
    {"GetProfileSettingsParams", "1 domain Domain"},
    {"GetProfileSettingsEntry",
     "1 nickname string; 2 peerid string; 3 displayname string; 4 email string; 5 isremote int64; "
     "6 emailverifytag string"},
    {"GetProfileSettingsResult", "1 profilesettings GetProfileSettingsEntry"},
    {"GetFileInfoParams", "1 domain Domain; 2 file string"},
    {"GetFileInfoEntry",
     "1 path string; 2 dirpath string; 3 name string; 4 ext string; 5 fullsize string; 6 modified "
     "string; 7 type string; 8 fullfilename string; 9 size string; 10 modifiedepoch int64; 11 "
     "modifiedepochutc string; 12 modifiediso string; 13 isroot string; 14 isshareable string; 15 "
     "issyncable string; 16 isshared string; 17 canrename string; 18 showprev string; 19 "
     "canfavorite string; 20 canupload string; 21 candownload string; 22 favoritelistid string; 23 "
     "favoriteid string; 24 order int64; 25 showquickedit string; 26 showlockunlock string; 27 "
     "showshareoption string; 28 cansetacls string; 29 tagged string; 30 commented string; 31 "
     "isreshared string; 32 canmanageshare string; 33 lastmodifiedby string; 34 drmwebviewer "
     "string; 35 hasnotificationsrule int64; 36 disallowpreviewdownload int64"},
    {"GetFileInfoResult", "1 entry GetFileInfoEntry"},
    {"GetCustomizationDataParams", "1 domain Domain"},
    {"CustomizationData",
     "1 devicenode string; 2 enabled string; 3 enableadditionalemailtemplates string; 4 "
     "disablegettingstarted string; 5 disablegettingstarteduser string; 6 ACCESSMESSAGE string; 7 "
     "loginlogo string; 8 mainlogo string; 9 maindarklogo string; 10 phonenumberhint string; 11 "
     "loginbg string; 12 adminloginbg string; 13 MOBILEURL string; 14 DESKTOPURL string; 15 "
     "ADDINURL string; 16 PRODUCT_BLOG_URL string; 17 ENABLE_SOCIAL_SHARING string; 18 "
     "PRODUCT_FACEBOOK_URL string; 19 PRODUCT_TWITTER_URL string; 20 PRODUCT_HELP_URL string; 21 "
     "PRODUCT_NAME string; 22 PRODUCT_TECH_SUPPORT_URL string; 23 PRODUCT_RELEASENOTES_URL string; "
     "24 ALLOW_THEME_USEROVERRIDE string; 25 HIGH_CONTRAST_MODE string; 26 THEME_MODE string; 27 "
     "THEME_COLOR string; 28 WINDOWTITLE string; 29 LaunchURL string; 30 SHOWNEWACCOUNT string; 31 "
     "DEFAULT_SORT_BY string; 32 DEFAULT_SORT_DIR string; 33 ALLOW_DEFAULT_SORT_USEROVERRIDE "
     "string; 34 SHOWSSO string; 35 SHOWMORE string; 36 ADDITIONALLOGINURLLINKS string; 37 "
     "SHOWINSTALLDESKTOPAPPS string; 38 SHOWINSTALLMOBILEAPPS string; 39 DISABLEMUSIC string; 40 "
     "DISABLENEWSFEED string; 41 ENABLEDOCPREVIEW string; 42 INITIALHISTORYSTRING string; 43 "
     "FORGOTPASSWORDLINK string; 44 USERLOGINCUSTOMOPTIONLABEL string; 45 USERLOGINCUSTOMOPTIONURL "
     "string; 46 CUSTOMCSSFILE string; 47 ENABLEWEBEDIT string; 48 ENABLEWOPIEDIT string; 49 "
     "DISABLEFOLDERDOWNLOAD string; 50 DISABLESHAREDIALOG string; 51 DISABLESHAREEMAIL string; 52 "
     "SINGLEFILESHARE_FULLSCREEN_PREVIEW string; 53 DEFAULTFILESELECTION string; 54 "
     "FILELISTMULTISELECT string; 55 TRANSPARENT_LOGIN_PANEL string; 56 PRIMARY_BTN_BG_COLOR "
     "string; 57 PRIMARY_LINK_COLOR string; 58 ENABLERECYCLEBINFORNTSHARE string; 59 "
     "OEM_DISABLE_OPTION1 string; 60 ALLOWQUICKEDITALL string; 61 SHOWCOMBINEPDFOPTION string; 62 "
     "HIDELATESTFILEADDED string; 63 ENABLEDISPLAYNAMECHANGE string; 64 HIDESENDSHARELINKVIAEMAIL "
     "string; 65 RESTRICTSHARENAMECHANGE string; 66 DISABLEADMINGETTINGSTARTED string; 67 "
     "HIDEDIRECTFILEPREVIEW string; 68 communityedition int64; 69 defaultexplorerview string; 70 "
     "ENABLEWOPIPREVIEW string; 71 ENABLEJSPREVIEW string; 72 WOPICLIENT string; 73 "
     "MOBILESMARTBANNERDISABLED string"},
    {"GetCustomizationDataResult", "1 data CustomizationData"},
    {"GetSystemStatusParams", "1 domain Domain"},
    {"SystemStatusData",
     "1 apiLevel optional int64; 2 calendarType optional string; 3 dateFormat optional string; 4 "
     "realtimeEnabled optional bool; 5 teamFolderAccount optional string; 6 teamFolderEnabled "
     "optional bool; 7 teamFolderName optional string; 8 timeFormat optional string; 9 "
     "networkFolderName optional string; 10 shareMode optional int64; 11 shareCount optional "
     "int64; 12 createAccountOnShareInvite optional bool; 13 drmViewer optional bool; 14 "
     "drmviewermaxfilesizemb optional int64; 15 cansearchotherusers optional string; 16 "
     "newinvitations optional int64; 17 mandatorypasswordprotectedshare optional bool"},
    {"GetSystemStatusResult", "1 systemStatus SystemStatusData"},
    // stelvo_session.proto
    {"ReauthenticateParams", "1 domain Domain; 2 cookieGeneration int64"},
    {"ReauthenticateResult", "1 status StartResults; 2 message string"},
    {"GetSyncChangeNotificationsParams", "1 domain Domain"},
    {"SyncChangeEvent", "1 eventId string; 2 path string"},
    {"GetSyncChangeNotificationsResult", "1 events repeated SyncChangeEvent"},
    {"HTTPHeader", "1 key string; 2 value string"},
    {"SetCookiesFromHTTPHeadersParams",
     "1 domain Domain; 2 headers repeated HTTPHeader; 3 URL string"},
    {"SetCookiesFromHTTPHeadersResult", ""},
    {"GetESClientStatusParams", "1 domain Domain"},
    {"TouchFileParams", "1 path string; 2 ignoreChildren bool"},
    {"MoveItemsBetweenDifferentStoragesParams", "1 srcPath string; 2 dstPath string"},
    // stelvo_share_members.proto
    {"SearchGroupsParams", "1 domain Domain; 2 start int64; 3 limit int64; 4 filter string"},
    {"SearchGroupsMeta", "1 total int64"},
    {"SearchGroupsAdminsEntry", "1 username string; 2 addpermission bool; 3 deletepermission bool"},
    {"SearchGroupsEntry",
     "1 autosyncgroup string; 2 createdon string; 3 createdonts int64; 4 disablemembersonsync "
     "bool; 5 emailid string; 6 everyonegroup string; 7 groupid string; 8 groupname string; 9 "
     "membercount int64; 10 removemembersonsync bool; 11 admins repeated SearchGroupsAdminsEntry"},
    {"SearchGroupsResult", "1 meta SearchGroupsMeta; 2 group repeated SearchGroupsEntry"},
    {"SearchProfilesParams",
     "1 domain Domain; 2 filter optional string; 3 context optional string; 4 contextfilter "
     "optional string; 5 shareid optional string; 6 groupid optional string; 7 start optional "
     "int64; 8 limit optional int64"},
    {"SearchProfilesEntry",
     "1 userid string; 2 username string; 3 emailid string; 4 status int64; 5 isexternal bool; 6 "
     "displayname string; 7 sizelimit int64; 8 hasprofileimage bool; 9 phone string"},
    {"SearchProfilesMetaEntry",
     "1 showemailpreview bool; 2 sendemail bool; 3 inviteallowed bool; 4 invitenotallowederror "
     "string; 5 newuseremailtemplate string; 6 phonenumberrequired bool; 7 displaynamerequired "
     "bool"},
    {"SearchProfilesResult",
     "1 profile repeated SearchProfilesEntry; 2 meta SearchProfilesMetaEntry"},
    {"GetGroupAccessForShareParams", "1 domain Domain; 2 shareid string"},
    {"GetGroupAccessForShareMeta", "1 ispublic bool"},
    {"GetGroupAccessForShareEntry",
     "1 groupid string; 2 groupname string; 3 read bool; 4 write bool; 5 sync bool; 6 share bool; "
     "7 download bool; 8 disallowdelete bool; 9 allowmanage bool"},
    {"GetGroupAccessForShareResult",
     "1 meta GetGroupAccessForShareMeta; 2 groups repeated GetGroupAccessForShareEntry"},
    {"GetUserAccessForShareParams", "1 domain Domain; 2 shareid string"},
    {"GetUserAccessForShareMeta", "1 ispublic bool"},
    {"GetUserAccessForShareEntry",
     "1 name string; 2 read bool; 3 write bool; 4 sync bool; 5 share bool; 6 download bool; 7 "
     "disallowdelete bool; 8 allowmanage bool; 9 status int64"},
    {"GetUserAccessForShareResult",
     "1 meta GetUserAccessForShareMeta; 2 user repeated GetUserAccessForShareEntry"},
    {"GetShareActivityForShareParams", "1 domain Domain; 2 shareid string"},
    {"GetShareActivityForShareEntry",
     "1 oid string; 2 path string; 3 name string; 4 actioncode int64; 5 who string; 6 when string; "
     "7 how string; 8 ip string; 9 shareemailto string; 10 misc string"},
    {"GetShareActivityForShareResult", "1 shareactivity repeated GetShareActivityForShareEntry"},
    {"AddUsersToShareParams",
     "1 domain Domain; 2 shareid string; 3 users string; 4 sendemail optional string; 5 "
     "customsubject optional string; 6 custommessage optional string; 7 adduserstosharesubject "
     "optional string; 8 adduserstosharebody optional string; 9 addusertoshareemails optional "
     "string; 10 addnewuserstosharesubject optional string; 11 addnewuserstosharebody optional "
     "string; 12 addnewusertoshareemails optional string; 13 adduserstosharelimitedsubject "
     "optional string; 14 adduserstosharelimitedbody optional string; 15 "
     "addusertosharelimitedemails optional string; 16 addnewuserstosharelimitedsubject optional "
     "string; 17 addnewuserstosharelimitedbody optional string; 18 addnewusertosharelimitedemails "
     "optional string; 19 sendcopy optional int64"},
    {"AddUsersToShareResult", "1 result CommonCommandResult"},
    {"GetPathShareWithPermissionsParams", "1 domain Domain; 2 remotePath string"},
    // stelvo_share_permissions.proto
    {"GetPathShareWithPermissionsEntry",
     "1 id string; 2 name string; 3 url string; 4 read bool; 5 download bool; 7 write bool; 8 "
     "share bool; 9 sync bool; 10 delete bool; 11 manage bool; 12 email string"},
    {"GetPathShareWithPermissionsPermission",
     "1 public repeated GetPathShareWithPermissionsEntry; 2 groups repeated "
     "GetPathShareWithPermissionsEntry; 3 users repeated GetPathShareWithPermissionsEntry"},
    {"GetPathShareWithPermissionsResult", "1 permission GetPathShareWithPermissionsPermission"},
    {"SendShareToEmailParams",
     "1 domain Domain; 2 from string; 3 toemailid string; 4 sharename string; 5 sharelocation "
     "string; 6 url string; 7 message string; 8 publicshare string; 9 replyto string; 10 userid "
     "string; 11 sharepassword optional bool"},
    {"SendShareToEmailEntry", "1 status int64; 2 reason string"},
    {"SendShareToEmailResult", "1 emailstatus SendShareToEmailEntry"},
    {"GetEmailTemplateParams",
     "1 domain Domain; 2 templatename string; 3 sharename string; 4 shareurl string; 5 "
     "sharelocation string; 6 toemailid string; 7 email string; 8 keepuserplaceholders bool"},
    {"GetEmailTemplateResult", "1 emailtemplate string"},
    {"GetEmailSubjectParams",
     "1 domain Domain; 2 param string; 3 toemailid string; 4 keepuserplaceholders bool"},
    {"GetEmailSubjectEntry", "1 param string; 2 value string"},
    {"GetEmailSubjectResult", "1 setting GetEmailSubjectEntry"},
    // stelvo_shares.proto
    {"GetShareForPathParams", "1 domain Domain; 2 remotePath string"},
    {"QuickShareParams", "1 domain Domain; 2 remotePath string"},
    {"DeleteShareParams", "1 domain Domain; 2 shareid string"},
    {"AddGroupToShareParams", "1 domain Domain; 2 groupId string; 3 shareId string"},
    {"GetRandomPasswordParams", "1 domain Domain"},
    {"SetGroupAccessForShareParams",
     "1 domain Domain; 2 groupId string; 3 shareId string; 4 allowDownload bool; 5 allowWrite "
     "bool; 6 allowShare bool; 7 allowSync bool; 8 allowManage bool; 9 disallowDelete bool"},
    {"SetUserAccessForShareParams",
     "1 domain Domain; 2 userId string; 3 shareId string; 4 allowDownload bool; 5 allowWrite bool; "
     "6 allowShare bool; 7 allowSync bool; 8 allowManage bool; 9 disallowDelete bool"},
    {"AddUserToShareParams", "1 domain Domain; 2 shareId string; 3 userId string"},
    {"SetAllowPublicAccessParams",
     "1 domain Domain; 2 shareId string; 3 allowPublicAccess bool; 4 allowPublicUpload bool; 5 "
     "allowPublicViewOnly bool; 6 allowPublicUploadOnly bool; 7 sharePassword string"},
    {"UpdateShareParams",
     "1 domain Domain; 2 shareid string; 3 sharename optional string; 4 sharelocation optional "
     "string; 5 validityperiod optional string; 6 sharesizelimit optional int64; 7 maxdownloads "
     "optional int64; 8 hidenotifications optional bool; 9 allowpublicaccess optional bool; 10 "
     "allowpublicupload optional bool; 11 allowpublicviewonly optional bool; 12 "
     "allowpublicuploadonly optional bool; 13 shareowner optional string; 14 defaultfile optional "
     "string; 15 sharepassword optional string; 16 newshareowner optional string; 17 "
     "validityperiodts optional int64; 18 drmwebviewer optional bool; 19 screencaptureprotect "
     "optional bool; 20 secureview optional bool; 21 maxaccesstimes optional int64; 22 "
     "expirytimestamp optional int64"},
    {"UpdateShareLinkParams",
     "1 domain Domain; 2 shareId string; 3 shareurl string; 4 newshareurl string; 5 notifyusers "
     "bool"},
    {"DeleteGroupFromShareParams", "1 domain Domain; 2 groupId string; 3 shareid string"},
    {"GetSharePasswordParams", "1 domain Domain; 2 shareid string"},
    {"DeleteUserFromShareParams", "1 domain Domain; 2 userid string; 3 shareid string"},
    {"GetShareForIdParams", "1 domain Domain; 2 shareid string"},
    {"ShareResult",
     "1 defaultpolicysharemode string; 2 defaultdisallowsharechange bool; 3 shareid string; 4 "
     "sharename string; 5 sharelocation string; 6 readablelocation string; 7 shareurl string; 8 "
     "sharedobjname string; 9 ext string; 10 viewmode string; 11 validityperiod string; 12 "
     "validityperiodts int64; 13 expired bool; 14 sharesizelimit int64; 15 maxdownloads int64; 16 "
     "downloadcount int64; 17 viewsize int64; 18 thumbsize int64; 19 allowpublicaccess bool; 20 "
     "allowpublicupload bool; 21 allowpublicviewonly bool; 22 allowpublicuploadonly bool; 23 isdir "
     "bool; 24 isvalid bool; 25 createddate string; 26 createdts int64; 27 allowedit bool; 28 "
     "allowdelete bool; 29 allowsync bool; 30 allowshare bool; 31 shareowner string; 32 "
     "hidenotifications bool; 33 ispublicsecure bool; 34 defaultfile string; 35 lastaccessdts "
     "int64; 36 isreshare bool; 37 lastaccess string; 38 recentactivitycount int64; 39 "
     "hidesendshareviaemail bool; 40 disallowprivatesharestogroups bool; 41 "
     "showadvancedsharedialog bool; 42 waitforapproval bool; 43 drmwebviewer bool; 44 secureview "
     "bool; 45 maxaccesstimes int64; 46 successfulaccesstimes int64; 47 expirytimestamp string"},
    {"GetShareForPathMeta", "1 message string; 2 error string"},
    {"GetShareForPathResult", "1 share repeated ShareResult; 2 meta GetShareForPathMeta"},
    {"QuickShareResult", "1 share repeated ShareResult; 2 meta GetShareForPathMeta"},
    {"UpdateShareResult", "1 share repeated ShareResult; 2 meta GetShareForPathMeta"},
    {"GetShareForIdResult", "1 share repeated ShareResult; 2 meta GetShareForPathMeta"},
    {"CommonCommandResult", "1 message string; 2 result int64; 3 type string"},
    {"DeleteShareResult", "1 result CommonCommandResult"},
    {"AddGroupToShareResult", "1 result CommonCommandResult"},
    {"GetRandomPasswordResult", "1 result CommonCommandResult"},
    {"SetGroupAccessForShareResult", "1 result CommonCommandResult"},
    {"SetUserAccessForShareResult", "1 result CommonCommandResult"},
    {"AddUserToShareResult", "1 result CommonCommandResult"},
    {"SetAllowPublicAccessResult", "1 result CommonCommandResult"},
    {"UpdateShareLinkResult", "1 result CommonCommandResult"},
    {"DeleteGroupFromShareResult", "1 result CommonCommandResult"},
    {"GetSharePasswordResult", "1 result CommonCommandResult"},
    {"DeleteUserFromShareResult", "1 result CommonCommandResult"},
    // stelvo_testing.proto
    {"ListAvailableTestingOperationsParams", "1 domain Domain; 2 numChanges int64"},
    {"TestingOperation",
     "1 id int64; 2 type TestingOperation.TestingOperationType; 3 identifier string; 4 side "
     "TestingOperation.TestingOperationSide; 6 name string; 7 size int64; 8 targetIdentifier "
     "string; 9 targetVersion string; 10 changedFields int64"},
    {"TestingOperations", "1 operations repeated TestingOperation; 2 numChanges int64"},
    {"RunTestingOperationsParams", "1 ids repeated int64; 2 domain Domain"},
    {"TestingOperationsResult", "1 key string; 2 error string; 3 retry bool"},
    {"RunTestingOperationsResults",
     "1 results repeated TestingOperationsResult; 2 retryIds repeated int64"},
    {"EvictAllParams", "1 domain Domain"},
    {"WaitForStabilizationParams", "1 domain Domain"},
    {"GetPendingOperationsParams", "1 domain Domain"},
    {"PendingOperation",
     "1 identifier string; 2 type PendingOperation.PendingOperationType; 3 fileType "
     "PendingOperation.PendingOperationFileType"},
    {"PendingOperations", "1 operations repeated PendingOperation"},
    {"WaitForAllPendingOperationsParams", "1 domain Domain; 2 timeouts double"},
    {"GetFileIdentifierForPathParams", "1 path string"},
    {"GetFileIdentifierForPathResult", "1 identifier string"},
    {"GetAutoupdatesParams", ""},
    {"SingleAutoUpdate", "1 jwtFile string; 2 updateFile string; 3 resultJsonFile string"},
    {"GetEventParams", "1 domain Domain"},
};

// Gives the last word of a field's entry. Fields that refer to another type are named by that
// type, because the generic names "message" and "enum" would hide a swap of one message type for
// another. The result for a nested type carries its outer message, as in "RpcActivity.ItemType",
// which keeps it apart from "PinRootItem.ItemType".
std::string typeOf(const FieldDescriptor& field) {
  switch (field.type()) {
    // The switch has to come before the accessors are used: `message_type()` is null for a field
    // that is not of a message type, and `enum_type()` is null for one that is not an enum.
    case FieldDescriptor::TYPE_MESSAGE:
      return field.message_type()->full_name();
    case FieldDescriptor::TYPE_ENUM:
      return field.enum_type()->full_name();
    default:
      // Built-in types come out as the schema spells them, such as "uint64", "double" or "string".
      // The declared type is used and not the C++ type, since `int64` and `sint64` share one C++
      // type but are encoded differently, and a change from one to the other has to show in the
      // text.
      return field.type_name();
  }
}

// Builds the text that is compared with `MessageRow::fields`. For `PinParams` the first pass
// yields "1 pin bool", the second appends "; 2 paths repeated string" and the third "; 3
// identifier repeated string". Any change to the format made here invalidates the rows of the
// table, so the two must be edited together.
std::string layoutOf(const Descriptor& message) {
  std::string layout;
  // `field(i)` goes by position in the declaration, not by field number. Moving a field within its
  // message therefore changes the text and fails the comparison even when its number stays the
  // same. A message without fields skips the loop and yields an empty string, which is what the
  // row for `PinResult` holds.
  for (int i = 0; i < message.field_count(); ++i) {
    const FieldDescriptor& field = *message.field(i);
    // The text is empty only before the first field, as each pass appends at least a number and a
    // type. Testing for that puts the separator between entries and leaves none at either end.
    if (!layout.empty()) layout += "; ";
    // The number is what identifies a field in the binary encoding, while the name decides the
    // accessors in generated code. Both are written out so that a change to either one alone is
    // noticed.
    layout += std::to_string(field.number()) + " " + field.name() + " ";
    // A field has a single label, so at most one of the two words is added and the order of these
    // two checks does not affect the result. A map field would also count as repeated here and
    // show the name of its generated entry type; the last test rejects maps explicitly.
    if (field.is_repeated()) layout += "repeated ";
    // Tests for the keyword as written in the schema, not for the absence of `repeated`. A plain
    // field such as `id` in `AddTransferResult` gets no word, while `maxdownloads` in
    // `UpdateShareParams` gets "optional". The difference matters to a receiver: with the keyword,
    // an unset number can be told apart from one set to 0, and without it a proto3 number cannot.
    if (field.has_optional_keyword()) layout += "optional ";
    // No space follows the type, so the next separator or the end of the text comes directly after
    // it.
    layout += typeOf(field);
  }
  return layout;
}

// Goes from the table to the schema: each row must find its message, and the message must have
// exactly the listed fields. A field added to the schema fails as surely as one removed, since the
// whole text is compared. A message that exists only in the schema is not seen from this side,
// which is why the next test compares the names.
TEST(MessageFieldsTest, EveryMessageHasTheFieldsItsPeersExpect) {
  for (const MessageRow& row : kMessages) {
    // Puts the message name on any failure inside this pass. The layout alone would not tell which
    // row failed, as many rows share one: "1 domain Domain" belongs to `UnpinAllItemsParams`,
    // `EvictAllParams`, `GetEventParams` and others. The trace is dropped at the end of each pass,
    // so names do not pile up.
    SCOPED_TRACE(row.name);
    // The lookup takes the full name and gives a null pointer when the pool has no such message,
    // for instance after a rename in the schema.
    const Descriptor* message = vx::test::schemaPool().FindMessageTypeByName(row.name);
    // A fatal assertion, because the next statement dereferences the pointer. It leaves the test
    // function at once, so after a missing message the rows below it are not compared in that run.
    ASSERT_NE(message, nullptr);
    // Non-fatal, so one run reports every row whose layout differs, up to a missing message if
    // there is one. `layoutOf` returns a `std::string`, which makes this a comparison of contents;
    // with two `const char*` operands the macro would compare addresses. On failure both texts are
    // printed, and the new one can be checked against the schema before it goes into the table.
    EXPECT_EQ(layoutOf(*message), row.fields);
  }
}

// Closes the gap left by the test above by comparing names in both directions. A message added to
// the schema without a row is in `actual` only, and a row whose message is gone is in `expected`
// only; either one fails the test. Layouts play no part here.
TEST(MessageFieldsTest, TheSchemaHoldsNoOtherMessage) {
  // Sets make the comparison independent of order, so the table may group its rows differently
  // from the order in which the schema messages are returned. They also fold duplicates: a name
  // listed twice in the table counts once here, although the test above still compares both rows.
  std::set<std::string> expected;
  for (const MessageRow& row : kMessages) expected.insert(row.name);
  std::set<std::string> actual;
  // Full names are used on this side as well, to match the form of the keys in the table. A nested
  // message in this list would appear as "Outer.Inner" and would need a row under that name.
  for (const Descriptor* message : vx::test::schemaMessages()) actual.insert(message->full_name());
  // Exact equality, not a subset check, is what makes an extra message fail as well as a missing
  // one.
  EXPECT_EQ(actual, expected);
}

// Repeated numbers and enums travel packed; a oneof or a map would change the
// encoding and what the peers' generated code accepts.
TEST(MessageFieldsTest, RepeatedNumbersArePackedAndNoOneofOrMapOccurs) {
  // Walks the schema itself and not the table, so a message that has no row yet is held to these
  // rules too.
  for (const Descriptor* message : vx::test::schemaMessages()) {
    // Field names such as `domain` or `path` occur in many messages, so the field name printed
    // below identifies a field only together with this message name.
    SCOPED_TRACE(message->full_name());
    // The layout text cannot show a oneof: a member would be listed like a plain field, with
    // number, name and type. The `real_` variant is needed because proto3 puts each `optional`
    // field into a synthetic oneof of its own. `SystemStatusData`, with its 17 optional fields,
    // would count 17 with `oneof_decl_count()` but counts 0 here.
    EXPECT_EQ(message->real_oneof_decl_count(), 0);
    for (int i = 0; i < message->field_count(); ++i) {
      const FieldDescriptor& field = *message->field(i);
      // The check is made on the field because protobuf turns a map into a repeated field of a
      // generated entry message, which by label and type alone looks like any other repeated
      // message. It is non-fatal, so the remaining fields are still examined.
      EXPECT_FALSE(field.is_map()) << field.name();
      // Picks the types that can be packed: numbers, `bool` and enums. The C++ type is handy for
      // this because `CPPTYPE_STRING` covers both `string` and `bytes`, so two comparisons exclude
      // everything that is written with a length of its own. Enums have their own C++ type and so
      // count as scalar.
      const bool scalar = field.cpp_type() != FieldDescriptor::CPPTYPE_STRING &&
                          field.cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE;
      // Both conditions are needed. Singular fields are never packed, and neither are repeated
      // strings or messages, so without the guard `paths` in `PinParams` would fail although
      // nothing is wrong with it. `ids` in `RunTestingOperationsParams` is a field that does reach
      // the check.
      if (field.is_repeated() && scalar) {
        // Proto3 packs such fields by default, so this fails when a field opts out with `packed =
        // false`, which the layout text would not reveal. Packing changes the bytes: the ids 1, 2
        // and 3 in field 1 take five bytes packed (one tag, one length, three values) and six
        // unpacked, where each value repeats the tag.
        EXPECT_TRUE(field.is_packed()) << field.name();
      }
    }
  }
}

}  // namespace
