/*
 * Checks successful calls of the sharing methods in both directions: what the service sends to the
 * web server and what it answers to its client. A single parameterised test does the work, and a
 * table supplies the request, the expected form fields, the scripted reply body and the expected
 * answer, the messages being written in protobuf text format. The helpers above the table build
 * the parts that rows have in common, and the expected share comes from the same list of children
 * as the scripted share reply, so the two change together. A new case is normally just a new row.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/Backend/Handlers/SharingHandlerFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/SharingReplies.h"

namespace vx::testing {
namespace {

using Form = std::vector<std::pair<std::string, std::string>>;
using Message = google::protobuf::Message;

// Takes the type as well, so that a row can leave type and message empty and check that the answer
// then holds the result alone. The texts go in unescaped.
std::string commandXml(const std::string& type, const std::string& result,
                       const std::string& message) {
  return "<commands><command><type>" + type + "</type><result>" + result + "</result><message>" +
         message + "</message></command></commands>";
}

// The ShareResult the fixture's share children give, field by field by name.
ShareResult fixtureShare(const std::map<std::string, std::string>& replaced = {}) {
  ShareResult share;
  const auto* descriptor = share.GetDescriptor();
  const auto* reflection = share.GetReflection();
  // Goes through the fixture's children and not the message's fields, so a field without a child
  // stays unset in the expected share.
  for (const auto& child : shareChildren()) {
    // A replacement is found by element name and changes that one value. A name that matches no
    // child has no effect.
    const auto found = replaced.find(child.element);
    const std::string value = found == replaced.end() ? child.value : found->second;
    // Relies on each element having the same name as its field in ShareResult.
    const auto* field = descriptor->FindFieldByName(child.element);
    EXPECT_NE(field, nullptr) << child.element;
    // The failure is recorded above and the child is skipped, because ASSERT can't be used in a
    // function that returns a value and the reflection calls below need a field.
    if (!field) continue;
    switch (field->cpp_type()) {
      case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
        reflection->SetString(&share, field, value);
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
        // Throws if the child's text does not start with a number, so a replacement for such a
        // field must be numeric.
        reflection->SetInt64(&share, field, std::stoll(value));
        break;
      // Takes whatever is neither a string nor an int64 for a bool. A field of another type would
      // need its own case, since protobuf's reflection aborts when the setter does not fit the
      // field.
      default:
        // Just "1" counts as true; "0", an empty text or "true" would give false.
        reflection->SetBool(&share, field, value == "1");
        break;
    }
  }
  return share;
}

// Wrapped in "share { ... }" so that a row can append a meta block and get the text of the whole
// answer. With {"defaultdisallowsharechange", "1"} the share differs from the fixture's in that
// one flag.
std::string shareText(const std::map<std::string, std::string>& replaced = {}) {
  std::string text;
  google::protobuf::TextFormat::PrintToString(fixtureShare(replaced), &text);
  return "share { " + text + " }";
}

// One method on the socket: the request, the one server request it makes,
// the scripted reply and the whole answer expected.
struct MethodRow {
  // Becomes part of the test's name. It says which behaviour the row is about, since several rows
  // may use the same method.
  const char* name;
  // Selects the call, and with "Result" added the type of the reply message.
  const char* method;
  // Fields in text format. What is left out here is unset in the request, which for several
  // methods is not the same as empty or zero.
  std::string request;
  const char* serverPath;
  // A list of pairs and not a map, so the comparison covers the order of the fields and repeated
  // names too.
  Form form;
  std::string replyBody;
  // The whole answer in text format. Values that equal the default are mostly left out, as in
  // "meta {}" for a total of 0, but a field that records its presence is written, as in
  // "emailstatus { status: 0 ... }".
  std::string expected;
  // The fields go in the query of a GET.
  const char* verb = "POST";
};

// GoogleTest calls this when it prints a parameter, so a failure shows the row's name and not the
// bytes of the struct.
void PrintTo(const MethodRow& row, std::ostream* out) {
  *out << row.name;
}

// Read and download are set and the other flags are 0, so the expected group lists those two
// alone. The 0 in ispublic leads to an empty meta block.
const std::string groupsXml =
    "<groups><meta><ispublic>0</ispublic></meta><group><groupid>g</groupid><groupname>G"
    "</groupname><read>1</read><write>0</write><sync>0</sync><share>0</share><download>1"
    "</download><disallowdelete>0</disallowdelete><allowmanage>0</allowmanage></group></groups>";
// The counterpart of the group list with ispublic set to 1, so that between them the two rows
// cover both values.
const std::string usersXml =
    "<users><meta><ispublic>1</ispublic></meta><user><name>bob</name><read>1</read><write>0"
    "</write><sync>0</sync><share>0</share><download>1</download><disallowdelete>0"
    "</disallowdelete><allowmanage>0</allowmanage></user></users>";
// Flags of a path permission, which use other element names than the lists above: delete and
// manage here, disallowdelete and allowmanage there.
const std::string flagsXml =
    "<read>1</read><download>1</download><write>0</write><share>0</share><sync>0</sync>"
    "<delete>0</delete><manage>1</manage>";
// The answer that belongs to commandXml("t", "1", "m"). The two have to be changed together.
const std::string commandOk = R"(result { message: "m" result: 1 type: "t" })";
// The six flags in the order in which they are sent. They travel as the words true and false,
// whereas SetAllowPublicAccess and UpdateShare send 0 and 1.
const Form noFlags = {{"download", "false"}, {"write", "false"},       {"share", "false"},
                      {"sync", "false"},     {"allowmanage", "false"}, {"disallowdelete", "false"}};

// Appends the six flags to the leading fields and keeps their order whatever the order in set.
// With {{"sync", "true"}} the result is the head, then download, write and share as false, sync as
// true, and allowmanage and disallowdelete as false.
Form withFlags(Form head, const std::map<std::string, std::string>& set) {
  // A copy, so that a changed value stays out of the shared noFlags.
  for (auto flag : noFlags) {
    // Only names found in noFlags are looked up, so a misspelt name in set is dropped and the row
    // then expects false for the flag it meant.
    if (set.count(flag.first)) flag.second = set.at(flag.first);
    head.push_back(flag);
  }
  return head;
}

// Names and order can change between request and form. AddUsersToShare turns customsubject into
// custom_subject, and UpdateShareLink turns shareurl into oldsharelink and newshareurl into
// newsharelink. AddUserToShare sends the user before the share while DeleteUserFromShare sends the
// share first, so the order can't be carried over from one method to another.
std::vector<MethodRow> methodRows() {
  // The reply body for the rows that expect commandOk, or for rows whose point is the form and not
  // the answer.
  const std::string ok = commandXml("t", "1", "m");
  // Unset fields are treated by method. UpdateShare sends an empty sharename and a maxdownloads of
  // 0 because they are set, omits unset fields, and does not send shareowner though it is set.
  // SearchProfiles sends a limit of 1 when none is given but no limit for an explicit 0.
  // GetFileInfo changes values on the way back: the server's /srv/a/b.txt is answered as the
  // requested /a/b.txt, 1700000000 becomes "1700000000.0", and the missing isshareable becomes
  // "0".
  return {
      {"GetShareForPathSendsThePathAlone",
       "GetShareForPath",
       R"(remotePath: "/a b")",
       "/core/getshareforpath",
       {{"path", "/a b"}},
       shareReply(),
       shareText() + R"( meta { message: "done" })"},
      {"GetShareForPathDisallowsChangeOnlyForOne",
       "GetShareForPath",
       R"(remotePath: "/p")",
       "/core/getshareforpath",
       {{"path", "/p"}},
       shareReply(shareChildrenXml({}, {{"defaultdisallowsharechange", "1"}}), ""),
       shareText({{"defaultdisallowsharechange", "1"}})},
      {"GetShareForPathWithoutAShare",
       "GetShareForPath",
       R"(remotePath: "/none")",
       "/core/getshareforpath",
       {{"path", "/none"}},
       "<shares><meta><error>no share</error></meta></shares>",
       R"(meta { error: "no share" })"},
      {"QuickShare",
       "QuickShare",
       R"(remotePath: "/q")",
       "/core/quickshare",
       {{"sharelocation", "/q"}},
       shareReply(),
       shareText() + R"( meta { message: "done" })"},
      {"DeleteShare",
       "DeleteShare",
       R"(shareid: "S")",
       "/core/deleteshare",
       {{"shareid", "S"}},
       ok,
       commandOk},
      {"DeleteShareWithEmptyTypeAndMessage",
       "DeleteShare",
       R"(shareid: "S")",
       "/core/deleteshare",
       {{"shareid", "S"}},
       commandXml("", "1", ""),
       "result { result: 1 }"},
      {"AddGroupToShare",
       "AddGroupToShare",
       R"(groupId: "G" shareId: "S")",
       "/core/addgrouptoshare",
       {{"groupid", "G"}, {"shareid", "S"}},
       ok,
       commandOk},
      {"GetRandomPassword",
       "GetRandomPassword",
       "",
       "/core/getrandompassword",
       {},
       ok,
       commandOk,
       "GET"},
      {"SetGroupAccessForShareSyncAlone", "SetGroupAccessForShare",
       R"(groupId: "G" shareId: "S" allowSync: true)", "/core/setgroupaccessforshare",
       withFlags({{"groupid", "G"}, {"shareid", "S"}}, {{"sync", "true"}}), ok, commandOk},
      {"SetGroupAccessForShareDownloadAlone", "SetGroupAccessForShare",
       R"(groupId: "G" shareId: "S" allowDownload: true)", "/core/setgroupaccessforshare",
       withFlags({{"groupid", "G"}, {"shareid", "S"}}, {{"download", "true"}}), ok, commandOk},
      {"SetUserAccessForShareDisallowDeleteAlone", "SetUserAccessForShare",
       R"(userId: "U" shareId: "S" disallowDelete: true)", "/core/setuseraccessforshare",
       withFlags({{"shareid", "S"}, {"userid", "U"}}, {{"disallowdelete", "true"}}), ok, commandOk},
      {"SetUserAccessForShareWriteAlone", "SetUserAccessForShare",
       R"(userId: "U" shareId: "S" allowWrite: true)", "/core/setuseraccessforshare",
       withFlags({{"shareid", "S"}, {"userid", "U"}}, {{"write", "true"}}), ok, commandOk},
      {"SetUserAccessForShareManageAndShare", "SetUserAccessForShare",
       R"(userId: "U" shareId: "S" allowManage: true allowShare: true)",
       "/core/setuseraccessforshare",
       withFlags({{"shareid", "S"}, {"userid", "U"}}, {{"allowmanage", "true"}, {"share", "true"}}),
       ok, commandOk},
      {"AddUserToShareSendsTheUserFirst",
       "AddUserToShare",
       R"(shareId: "S" userId: "U")",
       "/core/addusertoshare",
       {{"userid", "U"}, {"shareid", "S"}},
       ok,
       commandOk},
      {"SetAllowPublicAccessSendsSixFields",
       "SetAllowPublicAccess",
       R"(shareId: "S")",
       "/core/setallowpublicaccess",
       {{"shareid", "S"},
        {"allowpublicaccess", "0"},
        {"allowpublicupload", "0"},
        {"allowpublicviewonly", "0"},
        {"allowpublicuploadonly", "0"},
        {"sharepassword", ""}},
       ok,
       commandOk},
      {"UpdateShareSendsSetFieldsOnly",
       "UpdateShare",
       R"(shareid: "S" sharename: "" maxdownloads: 0 hidenotifications: false
          allowpublicupload: true shareowner: "owner" expirytimestamp: 1700000000)",
       "/core/updateshare",
       {{"shareid", "S"},
        {"sharename", ""},
        {"maxdownloads", "0"},
        {"hidenotifications", "0"},
        {"allowpublicupload", "1"},
        {"expirytimestamp", "1700000000"}},
       shareReply(),
       shareText() + R"( meta { message: "done" })"},
      {"UpdateShareWithTheShareIdAlone",
       "UpdateShare",
       R"(shareid: "S")",
       "/core/updateshare",
       {{"shareid", "S"}},
       shareReply(shareChildrenXml(), ""),
       shareText()},
      {"UpdateShareLinkSendsTheOldLinkFirst",
       "UpdateShareLink",
       R"(shareId: "S" shareurl: "old" newshareurl: "new" notifyusers: false)",
       "/core/updatesharelink",
       {{"shareid", "S"}, {"oldsharelink", "old"}, {"newsharelink", "new"}, {"notifyusers", "0"}},
       ok,
       commandOk},
      {"DeleteGroupFromShare",
       "DeleteGroupFromShare",
       R"(groupId: "G" shareid: "S")",
       "/core/deletegroupfromshare",
       {{"groupid", "G"}, {"shareid", "S"}},
       ok,
       commandOk},
      {"GetSharePassword",
       "GetSharePassword",
       R"(shareid: "S")",
       "/core/getsharepassword",
       {{"shareid", "S"}},
       ok,
       commandOk,
       "GET"},
      {"DeleteUserFromShareSendsTheShareFirst",
       "DeleteUserFromShare",
       R"(userid: "U" shareid: "S")",
       "/core/deleteuserfromshare",
       {{"shareid", "S"}, {"userid", "U"}},
       ok,
       commandOk},
      {"SearchGroupsByDefaultSendsAnEmptyFilter",
       "SearchGroups",
       "",
       "/core/searchgroups",
       {{"filter", ""}},
       "<groups><meta><total>5</total></meta><group><groupid>g</groupid><groupname>G</groupname>"
       "<admins><admin><username>ann</username></admin></admins></group></groups>",
       R"(meta { total: 5 } group { groupid: "g" groupname: "G" admins { username: "ann" } })"},
      {"SearchGroupsWithoutGroups",
       "SearchGroups",
       R"(start: 2 limit: 3 filter: "x")",
       "/core/searchgroups",
       {{"filter", "x"}, {"start", "2"}, {"limit", "3"}},
       "<groups><meta><total>0</total></meta></groups>",
       "meta {}"},
      {"GetGroupAccessForShare",
       "GetGroupAccessForShare",
       R"(shareid: "S")",
       "/core/getgroupaccessforshare",
       {{"shareid", "S"}},
       groupsXml,
       R"(meta {} groups { groupid: "g" groupname: "G" read: true download: true })"},
      {"GetUserAccessForShare",
       "GetUserAccessForShare",
       R"(shareid: "S")",
       "/core/getuseraccessforshare",
       {{"shareid", "S"}},
       usersXml,
       R"(meta { ispublic: true } user { name: "bob" read: true download: true })"},
      {"GetShareActivityForShareTakesTheOidFromTheShareId",
       "GetShareActivityForShare",
       R"(shareid: "S")",
       "/core/getshareactivityforshare",
       {{"shareid", "S"}},
       "<shareactivities><shareactivity><shareid>S</shareid><who>ann</who><actioncode>4"
       "</actioncode><sharetoemail>e</sharetoemail></shareactivity><shareactivity/>"
       "</shareactivities>",
       R"(shareactivity { oid: "S" who: "ann" actioncode: 4 shareemailto: "e" } shareactivity {})"},
      {"AddUsersToShareKeepsPresence",
       "AddUsersToShare",
       R"(shareid: "S" users: "a,b" customsubject: "" sendcopy: 0)",
       "/core/adduserstoshare",
       {{"shareid", "S"}, {"users", "a,b"}, {"custom_subject", ""}, {"sendcopy", "0"}},
       ok,
       commandOk},
      {"GetPathShareWithPermissionsWithOneUser",
       "GetPathShareWithPermissions",
       R"(remotePath: "/p")",
       "/core/getpathsharewithpermissions",
       {{"path", "/p"}},
       "<permissions><permission><users><id>u</id><name>n</name><permission>" + flagsXml +
           "</permission></users></permission></permissions>",
       R"(permission { users { id: "u" name: "n" read: true download: true manage: true } })"},
      {"GetPathShareWithPermissionsWithoutEntries",
       "GetPathShareWithPermissions",
       R"(remotePath: "/p")",
       "/core/getpathsharewithpermissions",
       {{"path", "/p"}},
       "<permissions><permission/></permissions>",
       ""},
      {"SendShareToEmailWithoutPassword",
       "SendShareToEmail",
       R"(from: "f" toemailid: "t" sharename: "n" sharelocation: "l" url: "u" message: "m"
          publicshare: "1" replyto: "r" userid: "i")",
       "/core/sendsharetoemail",
       {{"from", "f"},
        {"toemailid", "t"},
        {"sharename", "n"},
        {"sharelocation", "l"},
        {"url", "u"},
        {"message", "m"},
        {"publicshare", "1"},
        {"replyto", "r"},
        {"userid", "i"}},
       "<sendsharetoemail><emailstatus><status>0</status><reason>R</reason></emailstatus>"
       "</sendsharetoemail>",
       R"(emailstatus { status: 0 reason: "R" })"},
      {"SendShareToEmailWithPasswordFalse",
       "SendShareToEmail",
       R"(sharepassword: false)",
       "/core/sendsharetoemail",
       {{"from", ""},
        {"toemailid", ""},
        {"sharename", ""},
        {"sharelocation", ""},
        {"url", ""},
        {"message", ""},
        {"publicshare", ""},
        {"replyto", ""},
        {"userid", ""},
        {"sharepassword", "0"}},
       "<sendsharetoemail><emailstatus><status>1</status></emailstatus></sendsharetoemail>",
       R"(emailstatus { status: 1 })"},
      {"GetEmailTemplateSendsEveryField",
       "GetEmailTemplate",
       R"(templatename: "T" email: "e")",
       "/core/getemailtemplate",
       {{"templatename", "T"},
        {"sharename", ""},
        {"shareurl", ""},
        {"sharelocation", ""},
        {"toemailid", ""},
        {"email", "e"},
        {"keepuserplaceholders", "0"}},
       "<p>Hello</p>",
       R"(emailtemplate: "<p>Hello</p>")"},
      {"GetEmailSubjectSendsEveryField",
       "GetEmailSubject",
       R"(param: "P")",
       "/core/getemailsubject",
       {{"param", "P"}, {"toemailid", ""}, {"keepuserplaceholders", "0"}},
       "<config><setting><param>P</param><value>V</value></setting></config>",
       R"(setting { param: "P" value: "V" })"},
      {"GetProfileSettingsIsRemoteOne",
       "GetProfileSettings",
       "",
       "/core/getprofilesettings",
       {},
       "<settings><profilesettings><nickname>nick</nickname><peerid>p</peerid><displayname>d"
       "</displayname><email>e</email><isremote>1</isremote><emailverifytag>v</emailverifytag>"
       "</profilesettings></settings>",
       R"(profilesettings { nickname: "nick" peerid: "p" displayname: "d" email: "e" isremote: 1
          emailverifytag: "v" })"},
      {"SearchProfilesByDefaultAsksForOne",
       "SearchProfiles",
       "",
       "/core/searchprofiles",
       {{"limit", "1"}},
       "<profiles><profile><userid>u</userid><username>n</username><emailid>e</emailid>"
       "<displayname>d</displayname><hasprofileimage>1</hasprofileimage><status>2</status>"
       "</profile><meta><showemailpreview>2</showemailpreview><sendemail>1</sendemail>"
       "<displaynamerequired>1</displaynamerequired></meta></profiles>",
       R"(profile { userid: "u" username: "n" emailid: "e" status: 2 displayname: "d"
          hasprofileimage: true } meta { sendemail: true displaynamerequired: true })"},
      {"SearchProfilesWithoutMeta",
       "SearchProfiles",
       R"(filter: "f" start: 4 limit: 0)",
       "/core/searchprofiles",
       {{"filter", "f"}, {"start", "4"}},
       "<profiles><profile><userid>u</userid><username>n</username><emailid>e</emailid>"
       "<displayname>d</displayname><hasprofileimage>0</hasprofileimage></profile></profiles>",
       R"(profile { userid: "u" username: "n" emailid: "e" displayname: "d" })"},
      {"GetFileInfoEchoesThePath",
       "GetFileInfo",
       R"(file: "/a/b.txt")",
       "/core/fileinfo",
       {{"file", "/a/b.txt"}, {"includeextrafields", "1"}},
       "<fileinfo><entry><path>/srv/a/b.txt</path><name>b.txt</name><type>file</type>"
       "<fullsize>0</fullsize><modifiedepochutc>1700000000</modifiedepochutc><candownload>1"
       "</candownload><canupload>0</canupload><canrename>1</canrename><isdatasyncable>1</"
       "isdatasyncable><drmwebviewer>1"
       "</drmwebviewer><lastmodifiedby>bob</lastmodifiedby></entry></fileinfo>",
       R"(entry { path: "/a/b.txt" name: "b.txt" fullsize: "0" type: "file"
          modifiedepochutc: "1700000000.0" isshareable: "0" issyncable: "1" canrename: "1"
          canupload: "0" candownload: "1" cansetacls: "0" lastmodifiedby: "bob" })"},
      {"GetShareForId",
       "GetShareForId",
       R"(shareid: "S")",
       "/core/getshareforid",
       {{"shareid", "S"}},
       shareReply(),
       shareText() + R"( meta { message: "done" })"},
      {"GetCustomizationDataByPosition",
       "GetCustomizationData",
       "",
       "/core/getcustomizationdata",
       {},
       "<xml><customdata><enabled>1</enabled><product_name>P</product_name><communityedition>3"
       "</communityedition><mobilesmartbannerdisabled>0</mobilesmartbannerdisabled></customdata>"
       "</xml>",
       R"(data { enabled: "1" PRODUCT_NAME: "P" communityedition: 3
          MOBILESMARTBANNERDISABLED: "0" })"},
      {"GetUploadFormAnswersTheBodyUnchanged",
       "GetUploadForm",
       R"(shareid: "S")",
       "/core/getuploadform",
       {{"shareid", "S"}},
       "<form> upload </form>\n",
       R"(uploadform: "<form> upload </form>\n")"},
  };
}

// Takes the fixture as it is, since the rows carry everything that differs between the cases.
class SharingMethodTest : public SharingHandlerFixture,
                          public ::testing::WithParamInterface<MethodRow> {};

// The reply has to be scripted before the call, and the requests are looked at after it, when the
// server has recorded them.
TEST_P(SharingMethodTest, SendsOneRequestAndAnswersTheWholeReply) {
  const MethodRow& row = GetParam();
  account_.sessionReply(row.serverPath, FakeReply::xml(row.replyBody));
  auto reply = message(std::string(row.method) + "Result");
  const grpc::Status status = call(row.method, *request(row.method, row.request), reply.get());
  // Asserted, because after a failed call the comparisons below would add nothing but noise. The
  // status message is printed to show why it failed.
  ASSERT_TRUE(status.ok()) << status.error_message();
  // The expected text is parsed into the same message type as the reply, so messages are compared
  // and the layout or field order of the text in the row does not matter.
  EXPECT_TRUE(sameMessage(*reply, *message(std::string(row.method) + "Result", row.expected)));
  const auto sent = server_.requestsTo(row.serverPath);
  // Guards the index below, and also catches a call that repeats its request or sends none to this
  // path.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, row.verb);
  // A GET carries its fields in the query and a POST in the body. Just the place that fits the
  // verb is compared, field by field and in order, so a field too many fails as well as a missing
  // one.
  EXPECT_EQ(std::string(row.verb) == "GET" ? sent[0].query : sent[0].form, row.form);
  // The request must carry session s0, so a call that sends no cookie or another session fails
  // here.
  EXPECT_EQ(FakeVaultrixAccount::sessionOf(sent[0]), "s0");
}

// ValuesIn copies the rows, so the vector that methodRows returns need not outlive this statement.
INSTANTIATE_TEST_SUITE_P(Stelvo, SharingMethodTest, ::testing::ValuesIn(methodRows()),
                         [](const ::testing::TestParamInfo<MethodRow>& info) {
                           // The names must be unique within the table and hold only letters,
                           // digits and underscores, or GoogleTest rejects them.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx::testing
