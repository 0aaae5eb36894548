/*
 * Builds the table of sharing calls that tests play against a fake server, together with variants
 * that change only the arguments. A case holds the expected request, a successful reply, the texts
 * expected for the outcome and for failures, and a function that makes the call on a VaultrixREST.
 * That function passes its awaitable through summarised, which turns the typed result into one
 * line of text by way of a summary overload, and outcomeOf prefixes that line with "ok " or
 * renders the exception instead. Results of different types can thus be compared as plain strings.
 * Both tables are built once, on first use, and the variants are copied from the finished table of
 * calls.
 */
#include "tests/Common/Server/Sharing/SharingCallCases.h"

#include <cctype>

#include "tests/fixtures/SharingReplies.h"

namespace vx::testing {

// Holds characters that change the meaning of a form body if they are sent unescaped: & and =
// split fields, + stands for a space, % starts an escape, and then come a space, a newline and
// bytes outside ASCII. A hex escape takes in as many hex digits as follow it, so a letter from a
// to f or a digit added straight after the last one would alter that byte; split the literal there
// first.
const std::string kAwkwardText = "a&b=c+d%e f\ng \xC3\xA9\xE2\x9C\x93";

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using BadRequest = SharingCall::BadRequest;
using Run = std::function<boost::asio::awaitable<std::string>(VaultrixREST&)>;

// Gives the lambdas below the awkward text without a capture. They are stored in the cases and run
// long after makeCalls has returned, so a reference to its local t would dangle by then.
const std::string& text() {
  return kAwkwardText;
}

// Joins type, result and message with bars, so a reply of type "type", result 1 and message "a &
// b" reads "type|1|a & b". The expected outcomes in the cases are written in exactly the format of
// these overloads, so changing a separator here means changing the expected texts as well.
std::string summary(const CommandResult& r) {
  return r.type + "|" + std::to_string(r.result) + "|" + r.message;
}
// Tells an absent part from an empty one. A missing message or error prints "?", while one that is
// present but empty prints nothing, so "meta done/" stands for a message "done" and an error that
// was read as an empty string. With neither part present the line is "no share, no meta".
std::string summary(const ShareResp& r) {
  return (r.shares ? "share " + r.shares->shareId : std::string("no share")) + ", " +
         (r.meta ? "meta " + r.meta->message.value_or("?") + "/" + r.meta->error.value_or("?")
                 : std::string("no meta"));
}
// Prints the public flag as a number, so kUserAccessOk, with ispublic 1 and one user, becomes
// "public 1, users 1". Only the number of users is reported; their names and permission flags do
// not reach the expected text.
std::string summary(const UserAccessForShare& r) {
  return "public " + std::to_string(r.isPublic) + ", users " + std::to_string(r.users.size());
}
std::string summary(const GroupAccessForShare& r) {
  return "public " + std::to_string(r.isPublic) + ", groups " + std::to_string(r.groups.size());
}
// Keeps a missing list apart from an empty one: no list prints "groups none", an empty list prints
// "groups 0". The searchGroups case relies on this for a reply that is not XML, where it expects
// "total 0, groups none".
std::string summary(const SearchGroupsPage& r) {
  return "total " + std::to_string(r.total) + ", groups " +
         (r.groups ? std::to_string(r.groups->size()) : std::string("none"));
}
// The profile list is not optional here, so a reply without profiles shows as "profiles 0". For
// the meta part only its presence is reported, not its content.
std::string summary(const SearchProfilesPage& r) {
  return "profiles " + std::to_string(r.profiles.size()) + ", " + (r.meta ? "a meta" : "no meta");
}
std::string summary(const EmailStatus& r) {
  return std::string(r.status ? "sent" : "not sent") + "|" + r.reason;
}
std::string summary(const ConfigSetting& r) {
  return r.param + "=" + r.value;
}
std::string summary(const std::vector<ShareActivityItem>& r) {
  return "activities " + std::to_string(r.size());
}
std::string summary(const SharePathWithPermissions& r) {
  return "publics " + std::to_string(r.publics.size()) + ", users " +
         std::to_string(r.users.size()) + ", groups " + std::to_string(r.groups.size());
}
std::string summary(const ProfileSettings& r) {
  return "profile " + r.nickname;
}
// Both values are optional and print "none" when absent. The getCustomizationData case sends a
// reply with only an enabled element and still expects "communityedition 0", so that field is
// expected to be filled with 0 rather than left unset.
std::string summary(const CustomizationRecord& r) {
  return "customization enabled " + r.enabled.value_or("none") + ", communityedition " +
         (r.communityedition ? std::to_string(*r.communityedition) : "none");
}
// Lets calls that return plain text go through summarised like the typed ones. The text is passed
// on unchanged, so the outcome is the reply itself after "ok ".
std::string summary(const std::string& r) {
  return r;
}

// Runs the entry and summarises its result; every argument is a named local.
template <class T>
boost::asio::awaitable<std::string> summarised(boost::asio::awaitable<T> call) {
  // Asio starts an awaitable only when it is awaited, so the call does its work here and an
  // exception it throws leaves through this line, up to outcomeOf. The lambda that made the call
  // has already returned by then and its named locals are gone; the cases therefore rely on each
  // entry holding its own copies of what it needs later.
  T result = co_await std::move(call);
  // The overload is picked by the result type. The overloads sit in an unnamed namespace, which
  // argument-dependent lookup does not search, so an overload for a new result type has to be
  // declared above this template to be found.
  co_return summary(result);
}

// The message is escaped in the XML and must come back decoded, which is why the outcome below has
// a bare & where this reply has &amp;. The helper is called while namespace-scope objects are
// being initialized; that works because it uses only its arguments and literals.
const std::string kCommandOk = commandReplyWith("1", "a &amp; b");
const char* kCommandOkOutcome = "ok type|1|a & b";
// The outcome the command calls expect for a reply that is not XML: the prefix that outcomeOf
// adds, followed by the exception's own text. The other calls expect either a similar error naming
// their own root element or an "ok" outcome with an empty result.
const char* kCommandNotXml = "XmlReadError: XML element commands is missing";
// Permission flags as they appear inside one permission element; getSharePathWithPermissions
// inserts them into its reply. Only read and download are set.
const std::string kFlags =
    "<read>1</read><download>1</download><write>0</write><share>0</share><sync>0</sync>"
    "<delete>0</delete><manage>0</manage>";
// One complete user entry with the public flag set, from which the summary "public 1, users 1"
// follows. The group reply below has the flag cleared and one group, giving "public 0, groups 1",
// so the two cases cover both values of the flag.
const std::string kUserAccessOk =
    "<users><meta><ispublic>1</ispublic></meta><user><name>bob</name><read>1</read><write>0"
    "</write><sync>0</sync><share>0</share><download>1</download><disallowdelete>0"
    "</disallowdelete><allowmanage>0</allowmanage></user></users>";
const std::string kGroupAccessOk =
    "<groups><meta><ispublic>0</ispublic></meta><group><groupid>g</groupid><groupname>G"
    "</groupname><read>1</read><write>0</write><sync>0</sync><share>0</share><download>1"
    "</download><disallowdelete>0</disallowdelete><allowmanage>0</allowmanage></group></groups>";

// Fills in what the calls answered by a command reply have in common: POST, the successful reply
// with its outcome, and the outcome for a reply that is not XML. The caller supplies the rest,
// including the refusal text, which is non-empty only for calls built here. Several neighbouring
// parameters are strings, so two swapped texts still compile; keep to the order fixed text,
// failure line, read error line, refusal.
SharingCallCase command(std::string name, std::string path, Fields fields, BadRequest badRequest,
                        std::string fixedText, std::string failureLine, std::string readErrorLine,
                        std::string refusal, Run run) {
  // The values are matched to the members by position, so this list, the one in share and those
  // written out in makeCalls all depend on the member order of SharingCallCase. Members after the
  // last value keep their defaults; the two password calls set messageIsSecret afterwards.
  return SharingCallCase{std::move(name),
                         "POST",
                         std::move(path),
                         std::move(fields),
                         kCommandOk,
                         kCommandOkOutcome,
                         badRequest,
                         std::move(fixedText),
                         std::move(failureLine),
                         std::move(readErrorLine),
                         std::move(refusal),
                         kCommandNotXml,
                         std::move(run)};
}

// Does the same for calls that return a ShareResp. These share the bad request kind "retried",
// which goes without a fixed text, and have no refusal text. A reply that is not XML is expected
// to give an empty result, "ok no share, no meta", and not an exception, although a read error
// line is still supplied.
SharingCallCase share(std::string name, std::string path, Fields fields, std::string failureLine,
                      std::string readErrorLine, Run run) {
  return SharingCallCase{std::move(name),
                         "POST",
                         std::move(path),
                         std::move(fields),
                         shareReply(),
                         "ok share shareid value, meta done/",
                         BadRequest::retried,
                         "",
                         std::move(failureLine),
                         std::move(readErrorLine),
                         "",
                         "ok no share, no meta",
                         std::move(run)};
}

// Sets values that a test for truth or emptiness would drop: a negative size limit, a false flag
// and an empty owner. The updateShare case expects them all in the request, as "-1", "0" and an
// empty newshareowner, which shows that being set is what counts and not the value.
ShareToSetParams someShareParams() {
  ShareToSetParams params;
  params.shareName = text();
  params.shareSizeLimit = -1;
  params.hideNotifications = false;
  params.sharePassword = "pw " + text();
  params.allowPublicAccess = true;
  params.newShareOwner = "";
  params.secureView = true;
  params.expiryTimestamp = 1700000000;
  return params;
}

// Fills the struct by position. The texts between the first and the last value are all different,
// so a member sent under the wrong key shows up in the request: "nlb", for instance, may only
// appear as addnewuserstoshare_limited_body. The first value is expected as sendemail and the
// closing number as sendcopy.
AddUsersToShareHttpParams everyAddUsersField() {
  return AddUsersToShareHttpParams{"1",  "cs", "cm", "s",  "b",   "e",   "ns",  "nb",
                                   "ne", "ls", "lb", "le", "nls", "nlb", "nle", 1};
}

// Builds the base table, one case per call. The expected fields and the arguments inside the
// lambda are written separately, so a change to one needs the same change to the other. Two rules
// hold throughout: a fixed text is given exactly when the bad request kind is statusAndFixedText
// or messageElseFixedText, and a case with an empty read error line expects an "ok" outcome for a
// reply that is not XML.
std::vector<SharingCallCase> makeCalls() {
  const std::string t = text();
  std::vector<SharingCallCase> calls;
  // The suffixes p and s make the path and the share id differ, so swapped arguments are noticed.
  // The failure line quotes the path as it was passed in, without the escaping that the request
  // needs.
  calls.push_back(share("getShareForPath", "/core/getshareforpath",
                        {{"path", t + "p"}, {"shareid", t + "s"}},
                        "Failed getting Share " + t + "p. Error: ",
                        "Failed to deserialize Share xml: ", [](VaultrixREST& rest) {
                          std::string path = text() + "p";
                          std::optional<std::string> shareId = text() + "s";
                          return summarised(rest.queuedGetShareForPath(path, shareId));
                        }));
  calls.push_back(share("getShareForId", "/core/getshareforid", {{"shareid", t}},
                        "Failed getShareForId " + t + ". Error: ",
                        "Failed to deserialize getShareForId xml: ", [](VaultrixREST& rest) {
                          std::string shareId = text();
                          return summarised(rest.queuedGetShareForId(shareId));
                        }));
  calls.push_back(share("quickShare", "/core/quickshare", {{"sharelocation", t}},
                        "Failed quickShare " + t + ". Error: ",
                        "Failed to deserialize quickShare xml: ", [](VaultrixREST& rest) {
                          std::string path = text();
                          return summarised(rest.queuedQuickShare(path));
                        }));
  // Covers each parameter kind in one request: text, number, boolean and timestamp. Booleans are
  // expected as "1" and "0" here, unlike the access calls further down, which send "true" and
  // "false".
  calls.push_back(share("updateShare", "/core/updateshare",
                        {{"shareid", "s1"},
                         {"sharename", t},
                         {"sharesizelimit", "-1"},
                         {"hidenotifications", "0"},
                         {"sharepassword", "pw " + t},
                         {"allowpublicaccess", "1"},
                         {"newshareowner", ""},
                         {"secureview", "1"},
                         {"expirytimestamp", "1700000000"}},
                        "Failed updating Share s1. Error: ",
                        "Failed to deserialize updateshare xml: ", [](VaultrixREST& rest) {
                          std::string shareId = "s1";
                          std::optional<ShareToSetParams> params = someShareParams();
                          return summarised(rest.queuedUpdateShare(shareId, params));
                        }));
  // The first command call. Its bad request kind needs the fixed text "Unable to delete share",
  // while the failure line and the refusal both end in or contain the share id exactly as passed
  // in.
  calls.push_back(
      command("deleteShare", "/core/deleteshare", {{"shareid", t}}, BadRequest::statusAndFixedText,
              "Unable to delete share", "Failed deleteShare " + t + ". Error: ",
              "Failed to deserialize deleteShare xml: ", "Cannot deleteShare for shareId: " + t,
              [](VaultrixREST& rest) {
                std::string shareId = text();
                return summarised(rest.queuedDeleteShare(shareId));
              }));
  // Written out in full because neither helper fits: the reply and its summary are specific to
  // this call, and a reply that is not XML must fail with an error naming the users element.
  calls.push_back(SharingCallCase{"getUserAccessForShare",
                                  "POST",
                                  "/core/getuseraccessforshare",
                                  {{"shareid", t}},
                                  kUserAccessOk,
                                  "ok public 1, users 1",
                                  BadRequest::retried,
                                  "",
                                  "Failed getting getUserAccessForShare " + t + ". Error: ",
                                  "Failed to deserialize getUserAccessForShare xml: ",
                                  "",
                                  "XmlReadError: XML element users is missing",
                                  [](VaultrixREST& rest) {
                                    std::string shareId = text();
                                    return summarised(rest.queuedGetUserAccessForShare(shareId));
                                  }});
  calls.push_back(SharingCallCase{"getGroupAccessForShare",
                                  "POST",
                                  "/core/getgroupaccessforshare",
                                  {{"shareid", t}},
                                  kGroupAccessOk,
                                  "ok public 0, groups 1",
                                  BadRequest::retried,
                                  "",
                                  "Failed getting getGroupAccessForShare " + t + ". Error: ",
                                  "Failed to deserialize getGroupAccessForShare xml: ",
                                  "",
                                  "XmlReadError: XML element groups is missing",
                                  [](VaultrixREST& rest) {
                                    std::string shareId = text();
                                    return summarised(rest.queuedGetGroupAccessForShare(shareId));
                                  }});
  // The keys are not uniform: some begin with adduserstoshare and others with addusertoshare. Each
  // is expected exactly as spelled here, so do not bring them into line. The values follow the
  // order in which everyAddUsersField fills the struct.
  calls.push_back(command("addUsersToShare", "/core/adduserstoshare",
                          {{"shareid", "s1"},
                           {"users", t},
                           {"sendemail", "1"},
                           {"custom_subject", "cs"},
                           {"custom_message", "cm"},
                           {"adduserstoshare_subject", "s"},
                           {"adduserstoshare_body", "b"},
                           {"addusertoshare_emails", "e"},
                           {"addnewuserstoshare_subject", "ns"},
                           {"addnewuserstoshare_body", "nb"},
                           {"addnewusertoshare_emails", "ne"},
                           {"adduserstoshare_limited_subject", "ls"},
                           {"adduserstoshare_limited_body", "lb"},
                           {"addusertoshare_limited_emails", "le"},
                           {"addnewuserstoshare_limited_subject", "nls"},
                           {"addnewuserstoshare_limited_body", "nlb"},
                           {"addnewusertoshare_limited_emails", "nle"},
                           {"sendcopy", "1"}},
                          BadRequest::messageElseStatus, "",
                          "Failed addUsersToShare for s1. Error: ",
                          "Failed to deserialize addUsersToShare for s1 xml: ",
                          "Cannot addUsersToShare for shareId: s1", [](VaultrixREST& rest) {
                            std::string shareId = "s1";
                            std::string users = text();
                            std::optional<AddUsersToShareHttpParams> params = everyAddUsersField();
                            return summarised(rest.queuedAddUsersToShare(shareId, users, params));
                          }));
  // The user id starts with "u" and the share id is "s1", because both arguments are strings and a
  // swap would still compile. The order also differs between calls: this one takes the user first,
  // deleteUserFromShare takes the share first.
  calls.push_back(
      command("addUserToShare", "/core/addusertoshare", {{"userid", "u" + t}, {"shareid", "s1"}},
              BadRequest::messageElseStatus, "", "Failed addUserToShare u" + t + " s1. Error: ",
              "Failed to deserialize addUserToShare u" + t + " s1 xml: ",
              "Cannot addUserToShare for shareId: s1 and userId: u" + t, [](VaultrixREST& rest) {
                std::string userId = "u" + text();
                std::string shareId = "s1";
                return summarised(rest.queuedAddUserToShare(userId, shareId));
              }));
  calls.push_back(command("deleteUserFromShare", "/core/deleteuserfromshare",
                          {{"shareid", "s1"}, {"userid", "u" + t}}, BadRequest::messageElseStatus,
                          "", "Failed deleteUserFromShare s1 u" + t + ". Error: ",
                          "Failed to deserialize deleteUserFromShare s1 u" + t + " xml: ",
                          "Cannot deleteUserFromShare for shareId: s1", [](VaultrixREST& rest) {
                            std::string shareId = "s1";
                            std::string userId = "u" + text();
                            return summarised(rest.queuedDeleteUserFromShare(shareId, userId));
                          }));
  // The flags are expected as the words "true" and "false", and all six are sent, including the
  // false ones.
  calls.push_back(
      command("setUserAccessForShare", "/core/setuseraccessforshare",
              {{"shareid", "s1"},
               {"userid", "u1"},
               {"download", "false"},
               {"write", "true"},
               {"share", "false"},
               {"sync", "false"},
               {"allowmanage", "true"},
               {"disallowdelete", "false"}},
              BadRequest::statusAndFixedText, "Unable setUserAccessForShare for shareId: s1.",
              "Failed set user access for share for shareId: s1. Error: ",
              "Failed to deserialize setUserAccessForShare xml: ",
              "Cannot setUserAccessForShare for shareId: s1", [](VaultrixREST& rest) {
                std::string shareId = "s1";
                std::string userId = "u1";
                // The struct is filled by position, in an order different from that of the
                // expected fields. The first and last values are the true ones, and the request
                // must show exactly write and allowmanage as true.
                UserAccessForSet permissions{true, false, false, false, false, true};
                return summarised(rest.queuedSetUserAccessForShare(shareId, userId, permissions));
              }));
  calls.push_back(
      command("addGroupToShare", "/core/addgrouptoshare", {{"groupid", "g" + t}, {"shareid", "s1"}},
              BadRequest::messageElseStatus, "", "Failed addGroupToShare g" + t + " s1. Error: ",
              "Failed to deserialize addGroupToShare g" + t + " s1 xml: ",
              "Cannot addGroupToShare for shareId s1 and groupId g" + t, [](VaultrixREST& rest) {
                std::string groupId = "g" + text();
                std::string shareId = "s1";
                return summarised(rest.queuedAddGroupToShare(groupId, shareId));
              }));
  calls.push_back(command(
      "deleteGroupFromShare", "/core/deletegroupfromshare", {{"groupid", "g1"}, {"shareid", "s1"}},
      BadRequest::messageElseStatus, "", "Failed deleteGroupFromShare g1 s1. Error: ",
      "Failed to deserialize deleteGroupFromShare g1 s1 xml: ",
      "Cannot deleteGroupFromShare for shareId s1 and groupId g1", [](VaultrixREST& rest) {
        std::string groupId = "g1";
        std::string shareId = "s1";
        return summarised(rest.queuedDeleteGroupFromShare(groupId, shareId));
      }));
  calls.push_back(
      command("setGroupAccessForShare", "/core/setgroupaccessforshare",
              {{"groupid", "g1"},
               {"shareid", "s1"},
               {"download", "false"},
               {"write", "false"},
               {"share", "false"},
               {"sync", "true"},
               {"allowmanage", "false"},
               {"disallowdelete", "true"}},
              BadRequest::messageElseStatus, "", "Failed setGroupAccessForShare s1. Error: ",
              "Failed to deserialize setGroupAccessForShare s1 xml: ",
              "Cannot setGroupAccessForShare for shareId: s1", [](VaultrixREST& rest) {
                std::string groupId = "g1";
                std::string shareId = "s1";
                // The second and fifth values are true and must arrive as sync and disallowdelete.
                // The user access case sets a different pair, and the "only write" variant shows
                // that the first position is write.
                GroupAccessForSet permissions{false, true, false, false, true, false};
                return summarised(rest.queuedSetGroupAccessForShare(groupId, shareId, permissions));
              }));
  // Start and limit have different values so that a swap is visible. A reply that is not XML is
  // expected to give an empty page instead of an error, hence no read error line.
  calls.push_back(SharingCallCase{
      "searchGroups",
      "POST",
      "/core/searchgroups",
      {{"filter", t}, {"start", "20"}, {"limit", "10"}},
      "<groups><meta><total>5</total></meta><group><groupid>g</groupid><groupname>G</groupname>"
      "</group></groups>",
      "ok total 5, groups 1",
      BadRequest::messageElseFixedText,
      "Unable to search groups",
      "Failed searchGroups. Error: ",
      "",
      "",
      "ok total 0, groups none",
      [](VaultrixREST& rest) {
        std::optional<std::int64_t> start = 20;
        std::optional<std::int64_t> limit = 10;
        std::optional<std::string> filter = text();
        return summarised(rest.queuedSearchGroups(start, limit, filter));
      }});
  // Five of the seven arguments are optional strings, so a mix-up would compile; each has its own
  // value to make it show in the fields. An unreadable reply still counts as an empty result here,
  // even though this case does carry a read error line.
  calls.push_back(SharingCallCase{
      "searchProfiles",
      "POST",
      "/core/searchprofiles",
      {{"filter", t},
       {"context", "c"},
       {"contextfilter", "cf"},
       {"shareid", "s1"},
       {"groupid", "g1"},
       {"start", "20"},
       {"limit", "10"}},
      "<profiles><profile><userid>u</userid><username>n</username><emailid>e</emailid>"
      "<displayname>d</displayname><hasprofileimage>0</hasprofileimage></profile></profiles>",
      "ok profiles 1, no meta",
      BadRequest::messageElseFixedText,
      "Unable to search profiles",
      "Failed searchProfiles. Error: ",
      "Failed to deserialize searchProfiles xml: ",
      "",
      "ok profiles 0, no meta",
      [](VaultrixREST& rest) {
        std::optional<std::string> filter = text();
        std::optional<std::string> context = "c";
        std::optional<std::string> contextFilter = "cf";
        std::optional<std::string> shareId = "s1";
        std::optional<std::string> groupId = "g1";
        std::optional<std::int64_t> start = 20;
        std::optional<std::int64_t> limit = 10;
        return summarised(rest.queuedSearchProfiles(filter, context, contextFilter, shareId,
                                                    groupId, start, limit));
      }});
  // Only the old link holds the awkward text, so the two links cannot be confused. The last
  // argument is false and must still be sent, as notifyusers "0"; a variant covers the value 1.
  calls.push_back(command(
      "updateShareLink", "/core/updatesharelink",
      {{"shareid", "s1"}, {"oldsharelink", t}, {"newsharelink", "new"}, {"notifyusers", "0"}},
      BadRequest::statusAndFixedText, "Unable updateShareLink for shareId: s1.",
      "Failed update share link for share for shareId: s1. Error: ",
      "Failed to deserialize updateShareLink xml: ", "Cannot updateShareLink for shareId: s1",
      [](VaultrixREST& rest) {
        std::string shareId = "s1";
        std::string oldLink = text();
        std::string newLink = "new";
        return summarised(rest.queuedUpdateShareLink(shareId, oldLink, newLink, false));
      }));
  // The reply is not XML but the template itself, and it must come back unchanged, including the
  // bare & that an XML parser would reject. For the same reason the text "this is not XML <<<"
  // counts as a successful result.
  calls.push_back(
      SharingCallCase{"getEmailTemplate",
                      "POST",
                      "/core/getemailtemplate",
                      {{"templatename", t},
                       {"sharename", "n"},
                       {"shareurl", "u"},
                       {"sharelocation", "l"},
                       {"toemailid", "t"},
                       {"email", "e"},
                       {"keepuserplaceholders", "1"}},
                      "Dear {name}, " + t,
                      "ok Dear {name}, " + t,
                      BadRequest::messageElseFixedText,
                      "Unable to get email template",
                      "Failed getEmailTemplate. Error: ",
                      "",
                      "",
                      "ok this is not XML <<<",
                      [](VaultrixREST& rest) {
                        std::string name = text();
                        std::optional<std::string> shareName = "n", shareUrl = "u", location = "l",
                                                   toEmailId = "t", email = "e";
                        std::optional<bool> keep = true;
                        return summarised(rest.queuedGetEmailTemplate(
                            name, shareName, shareUrl, location, toEmailId, email, keep));
                      }});
  // The reply looks like markup but is returned as text, so the outcome repeats it with the tags
  // in place and nothing is reported as unreadable.
  calls.push_back(SharingCallCase{"getUploadForm",
                                  "POST",
                                  "/core/getuploadform",
                                  {{"shareid", t}},
                                  "<form>upload</form>",
                                  "ok <form>upload</form>",
                                  BadRequest::messageElseFixedText,
                                  "Unable to get upload form",
                                  "Failed getUploadForm. Error: ",
                                  "",
                                  "",
                                  "ok this is not XML <<<",
                                  [](VaultrixREST& rest) {
                                    std::string shareId = text();
                                    return summarised(rest.queuedGetUploadForm(shareId));
                                  }});
  // The failure and read error lines spell out the share id and the four flags but not the
  // password, although the request does contain it. A flag added to that description has to be
  // added to both expected lines.
  calls.push_back(command(
      "setAllowPublicAccess", "/core/setallowpublicaccess",
      {{"shareid", "s1"},
       {"allowpublicaccess", "1"},
       {"allowpublicupload", "1"},
       {"allowpublicviewonly", "0"},
       {"allowpublicuploadonly", "1"},
       {"sharepassword", "pw"}},
      BadRequest::messageElseStatus, "",
      "Failed setAllowPublicAccess SetAllowPublicAccess(shareId: \"s1\", allowPublicAccess: true, "
      "allowPublicUpload: true, allowPublicViewOnly: false, allowPublicUploadOnly: true). Error: ",
      "Failed to deserialize setAllowPublicAccess SetAllowPublicAccess(shareId: \"s1\", "
      "allowPublicAccess: true, allowPublicUpload: true, allowPublicViewOnly: false, "
      "allowPublicUploadOnly: true) xml: ",
      "Cannot setAllowPublicAccess for params: s1", [](VaultrixREST& rest) {
        // Filled by position: share id, the four flags in the order in which the expected lines
        // name them, then the password.
        SetAllowPublicAccess params{"s1", true, true, false, true, "pw"};
        return summarised(rest.queuedSetAllowPublicAccess(params));
      }));
  SharingCallCase password =
      command("getSharePassword", "/core/getsharepassword", {{"shareid", t}},
              BadRequest::statusAndFixedText,
              "Unable to get share password from server for shareId " + t + ".",
              "Failed getting share password from server. Error: ",
              "Failed to deserialize getSharePassword xml: ",
              "Cannot getSharePassword for shareId: " + t + " from server", [](VaultrixREST& rest) {
                std::string shareId = text();
                return summarised(rest.queuedGetSharePassword(shareId));
              });
  // The command helper sets POST, so the method is corrected after construction, as is the secrecy
  // flag that only the two password calls set. Both changes must come before push_back, which
  // stores a copy.
  password.method = "GET";
  password.messageIsSecret = true;
  calls.push_back(password);
  // Takes no argument, so the expected field list is empty and none of the texts mentions a share
  // id.
  SharingCallCase random = command(
      "getRandomPassword", "/core/getrandompassword", {}, BadRequest::statusAndFixedText,
      "Unable to get random password from server.",
      "Failed getting random password from server. Error: ",
      "Failed to deserialize getRandomPassword xml: ", "Cannot getRandomPassword from server",
      [](VaultrixREST& rest) { return summarised(rest.queuedGetRandomPassword()); });
  random.method = "GET";
  random.messageIsSecret = true;
  calls.push_back(random);
  // The url contains & and = of its own and must arrive as the value of a single field. From is
  // the awkward text with an "f" in front and message is the text alone, which keeps the two apart
  // among nine string arguments.
  calls.push_back(SharingCallCase{
      "sendShareToEmail",
      "POST",
      "/core/sendsharetoemail",
      {{"from", "f" + t},
       {"toemailid", "to"},
       {"sharename", "sn"},
       {"sharelocation", "sl"},
       {"url", "https://x/?a=1&b=2"},
       {"message", t},
       {"publicshare", "1"},
       {"replyto", "r"},
       {"userid", "u"},
       {"sharepassword", "1"}},
      "<sendsharetoemail><emailstatus><status>1</status><reason>ok</reason></emailstatus>"
      "</sendsharetoemail>",
      "ok sent|ok",
      BadRequest::statusOnly,
      "",
      "Failed sendShareToEmail. Error: ",
      "Failed to deserialize sendShareToEmail xml: ",
      "",
      "XmlReadError: XML element sendsharetoemail is missing",
      [](VaultrixREST& rest) {
        std::string from = "f" + text(), to = "to", name = "sn", location = "sl",
                    url = "https://x/?a=1&b=2", message = text(), publicShare = "1", replyTo = "r",
                    userId = "u";
        std::optional<bool> sharePassword = true;
        return summarised(rest.queuedSendShareToEmail(from, to, name, location, url, message,
                                                      publicShare, replyTo, userId, sharePassword));
      }});
  // The optional flag is set to false and is expected as "0"; the variant that leaves it unset
  // expects no such field. The summary joins the param and value of the one setting as "p=v".
  calls.push_back(
      SharingCallCase{"getEmailSubject",
                      "POST",
                      "/core/getemailsubject",
                      {{"param", t}, {"toemailid", "t"}, {"keepuserplaceholders", "0"}},
                      "<config><setting><param>p</param><value>v</value></setting></config>",
                      "ok p=v",
                      BadRequest::messageElseFixedText,
                      "Unable to get email subject",
                      "Failed getEmailSubject. Error: ",
                      "Failed to deserialize getEmailSubject xml: ",
                      "",
                      "XmlReadError: XML element config is missing",
                      [](VaultrixREST& rest) {
                        std::string param = text();
                        std::optional<std::string> toEmailId = "t";
                        std::optional<bool> keep = false;
                        return summarised(rest.queuedGetEmailSubject(param, toEmailId, keep));
                      }});
  // An unreadable reply is expected to give an empty list, "activities 0", so no read error line
  // is given.
  calls.push_back(SharingCallCase{
      "getShareActivityForShare",
      "POST",
      "/core/getshareactivityforshare",
      {{"shareid", t}},
      "<shareactivities><shareactivity><who>ann</who></shareactivity></shareactivities>",
      "ok activities 1",
      BadRequest::messageElseFixedText,
      "Unable to get share activity for share",
      "Failed getShareActivityForShare for " + t + ". Error: ",
      "",
      "",
      "ok activities 0",
      [](VaultrixREST& rest) {
        std::string shareId = text();
        return summarised(rest.queuedGetShareActivityForShare(shareId));
      }});
  // The path says getpathshare where the call name says getSharePath; the request is expected with
  // the spelling used here. The reply nests a permission element inside users, and the outcome
  // shows that it must count as one user and as neither a public entry nor a group.
  calls.push_back(
      SharingCallCase{"getSharePathWithPermissions",
                      "POST",
                      "/core/getpathsharewithpermissions",
                      {{"path", t}},
                      "<permissions><permission><users><id>u</id><name>n</name><permission>" +
                          kFlags + "</permission></users></permission></permissions>",
                      "ok publics 0, users 1, groups 0",
                      BadRequest::retried,
                      "",
                      "Failed getting getSharePathWithPermissions for path " + t + ". Error: ",
                      "",
                      "",
                      "ok publics 0, users 0, groups 0",
                      [](VaultrixREST& rest) {
                        std::string path = text();
                        return summarised(rest.queuedGetSharePathWithPermissions(path));
                      }});
  // The reply carries several fields, but the summary reports the nickname alone, so a wrong value
  // in another field would not change the outcome.
  calls.push_back(SharingCallCase{
      "getProfileSettings",
      "POST",
      "/core/getprofilesettings",
      {},
      "<settings><profilesettings><nickname>nick</nickname><peerid>p</peerid><displayname>d"
      "</displayname><email>e</email><isremote>0</isremote><emailverifytag>v</emailverifytag>"
      "</profilesettings></settings>",
      "ok profile nick",
      BadRequest::statusOnly,
      "",
      "Failed getProfileSettings. Error: ",
      "Failed to deserialize getProfileSettings xml: ",
      "",
      "XmlReadError: XML element settings is missing",
      [](VaultrixREST& rest) {
        return summarised(rest.queuedGetProfileSettings());
      }});
  // The reply has no communityedition element, yet the outcome expects it as 0; see the summary of
  // CustomizationRecord for how an unset value would print.
  calls.push_back(SharingCallCase{"getCustomizationData",
                                  "POST",
                                  "/core/getcustomizationdata",
                                  {},
                                  "<xml><customdata><enabled>1</enabled></customdata></xml>",
                                  "ok customization enabled 1, communityedition 0",
                                  BadRequest::messageElseFixedText,
                                  "Unable to search get customization data",
                                  "Failed getCustomizationData. Error: ",
                                  "Failed to deserialize getCustomizationData xml: ",
                                  "",
                                  "XmlReadError: XML element xml is missing",
                                  [](VaultrixREST& rest) {
                                    return summarised(rest.queuedGetCustomizationData());
                                  }});
  return calls;
}

// A variant keeps the call's replies; only its arguments and fields differ.
SharingCallCase variant(const std::string& name, const std::string& label, Fields fields, Run run) {
  for (const auto& call : sharingCalls()) {
    if (call.name != name) continue;
    SharingCallCase changed = call;
    changed.name = name + ", " + label;
    changed.fields = std::move(fields);
    changed.run = std::move(run);
    return changed;
  }
  // A misspelled or renamed call stops the building of the variants here instead of silently
  // losing one. The static in sharingRequestVariants then stays uninitialized, so a later call
  // tries again and throws again.
  throw std::logic_error("no call " + name);
}

// Covers the edges of the optional arguments: unset, set but empty, and set to false or zero. The
// expected fields record which of these are left out of the request and which are sent.
std::vector<SharingCallCase> makeVariants() {
  std::vector<SharingCallCase> variants;
  variants.push_back(
      variant("getShareForPath", "no share id", {{"path", "/p"}}, [](VaultrixREST& rest) {
        std::string path = "/p";
        std::optional<std::string> none;
        return summarised(rest.queuedGetShareForPath(path, none));
      }));
  // An empty share id that is set must be sent as an empty field, whereas the unset one in the
  // variant before it must leave the field out.
  variants.push_back(variant("getShareForPath", "empty share id", {{"path", "/p"}, {"shareid", ""}},
                             [](VaultrixREST& rest) {
                               std::string path = "/p";
                               std::optional<std::string> empty = "";
                               return summarised(rest.queuedGetShareForPath(path, empty));
                             }));
  variants.push_back(
      variant("updateShare", "no parameters", {{"shareid", "s1"}}, [](VaultrixREST& rest) {
        std::string shareId = "s1";
        std::optional<ShareToSetParams> none;
        return summarised(rest.queuedUpdateShare(shareId, none));
      }));
  // A single false flag in otherwise unset parameters: hidenotifications must be sent as "0" and
  // nothing else but the share id may appear.
  variants.push_back(variant("updateShare", "only hide notifications",
                             {{"shareid", "s1"}, {"hidenotifications", "0"}},
                             [](VaultrixREST& rest) {
                               std::string shareId = "s1";
                               std::optional<ShareToSetParams> params = ShareToSetParams{};
                               params->hideNotifications = false;
                               return summarised(rest.queuedUpdateShare(shareId, params));
                             }));
  variants.push_back(variant("addUsersToShare", "no parameters",
                             {{"shareid", "s1"}, {"users", "u"}}, [](VaultrixREST& rest) {
                               std::string shareId = "s1", users = "u";
                               std::optional<AddUsersToShareHttpParams> none;
                               return summarised(rest.queuedAddUsersToShare(shareId, users, none));
                             }));
  // Zero is a value like any other here, so sendcopy "0" is expected once it is set.
  variants.push_back(
      variant("addUsersToShare", "only send copy 0",
              {{"shareid", "s1"}, {"users", "u"}, {"sendcopy", "0"}}, [](VaultrixREST& rest) {
                std::string shareId = "s1", users = "u";
                std::optional<AddUsersToShareHttpParams> params = AddUsersToShareHttpParams{};
                params->sendCopy = 0;
                return summarised(rest.queuedAddUsersToShare(shareId, users, params));
              }));
  // Unset numbers are expected as "0" for both start and limit, while the unset filter is left
  // out. The next variant is the counterpart: numbers explicitly set to 0 are left out, and an
  // empty filter is sent.
  variants.push_back(variant("searchGroups", "all absent", {{"start", "0"}, {"limit", "0"}},
                             [](VaultrixREST& rest) {
                               std::optional<std::int64_t> none;
                               std::optional<std::string> noFilter;
                               return summarised(rest.queuedSearchGroups(none, none, noFilter));
                             }));
  variants.push_back(variant("searchGroups", "zeros and an empty filter", {{"filter", ""}},
                             [](VaultrixREST& rest) {
                               std::optional<std::int64_t> zero = 0;
                               std::optional<std::string> empty = "";
                               return summarised(rest.queuedSearchGroups(zero, zero, empty));
                             }));
  variants.push_back(variant(
      "searchProfiles", "all absent", {{"start", "0"}, {"limit", "0"}}, [](VaultrixREST& rest) {
        std::optional<std::string> none;
        std::optional<std::int64_t> noNumber;
        return summarised(
            rest.queuedSearchProfiles(none, none, none, none, none, noNumber, noNumber));
      }));
  variants.push_back(variant(
      "updateShareLink", "notify",
      {{"shareid", "s1"}, {"oldsharelink", "o"}, {"newsharelink", "n"}, {"notifyusers", "1"}},
      [](VaultrixREST& rest) {
        std::string shareId = "s1", oldLink = "o", newLink = "n";
        return summarised(rest.queuedUpdateShareLink(shareId, oldLink, newLink, true));
      }));
  variants.push_back(
      variant("getEmailTemplate", "only the name", {{"templatename", "t"}}, [](VaultrixREST& rest) {
        std::string name = "t";
        std::optional<std::string> none;
        std::optional<bool> noFlag;
        return summarised(rest.queuedGetEmailTemplate(name, none, none, none, none, none, noFlag));
      }));
  variants.push_back(variant(
      "getEmailTemplate", "keep placeholders false",
      {{"templatename", "t"}, {"keepuserplaceholders", "0"}}, [](VaultrixREST& rest) {
        std::string name = "t";
        std::optional<std::string> none;
        std::optional<bool> no = false;
        return summarised(rest.queuedGetEmailTemplate(name, none, none, none, none, none, no));
      }));
  variants.push_back(
      variant("getEmailSubject", "only the parameter", {{"param", "p"}}, [](VaultrixREST& rest) {
        std::string param = "p";
        std::optional<std::string> none;
        std::optional<bool> noFlag;
        return summarised(rest.queuedGetEmailSubject(param, none, noFlag));
      }));
  // The flag for public access is sent even when false, as "0"; the members not given here produce
  // no field.
  variants.push_back(variant("setAllowPublicAccess", "only the share",
                             {{"shareid", "s1"}, {"allowpublicaccess", "0"}},
                             [](VaultrixREST& rest) {
                               SetAllowPublicAccess params{"s1", false};
                               return summarised(rest.queuedSetAllowPublicAccess(params));
                             }));
  variants.push_back(variant("setAllowPublicAccess", "an empty password",
                             {{"shareid", "s1"}, {"allowpublicaccess", "1"}, {"sharepassword", ""}},
                             [](VaultrixREST& rest) {
                               SetAllowPublicAccess params{"s1", true};
                               params.sharePassword = "";
                               return summarised(rest.queuedSetAllowPublicAccess(params));
                             }));
  // All nine texts are sent even when empty. Only the password flag, being an unset optional, has
  // no field.
  variants.push_back(variant("sendShareToEmail", "empty texts, no password flag",
                             {{"from", ""},
                              {"toemailid", ""},
                              {"sharename", ""},
                              {"sharelocation", ""},
                              {"url", ""},
                              {"message", ""},
                              {"publicshare", ""},
                              {"replyto", ""},
                              {"userid", ""}},
                             [](VaultrixREST& rest) {
                               std::string e;
                               std::optional<bool> none;
                               return summarised(
                                   rest.queuedSendShareToEmail(e, e, e, e, e, e, e, e, e, none));
                             }));
  variants.push_back(
      variant("setGroupAccessForShare", "only write",
              {{"groupid", "g1"},
               {"shareid", "s1"},
               {"download", "false"},
               {"write", "true"},
               {"share", "false"},
               {"sync", "false"},
               {"allowmanage", "false"},
               {"disallowdelete", "false"}},
              [](VaultrixREST& rest) {
                std::string groupId = "g1", shareId = "s1";
                GroupAccessForSet permissions{true};
                return summarised(rest.queuedSetGroupAccessForShare(groupId, shareId, permissions));
              }));
  return variants;
}

}  // namespace

// Builds the table on the first call; the language guarantees that this happens once, even with
// several threads. That first call has to come after the namespace-scope strings above have been
// constructed, because makeCalls copies them, so do not call it while initializing a static object
// in another source file.
const std::vector<SharingCallCase>& sharingCalls() {
  static const std::vector<SharingCallCase> calls = makeCalls();
  return calls;
}

const std::vector<SharingCallCase>& sharingRequestVariants() {
  static const std::vector<SharingCallCase> variants = makeVariants();
  return variants;
}

// GoogleTest looks up this function by its name and signature in the namespace of the printed
// type, and uses it to show a parameter in its messages. Only the name is printed, not the whole
// case.
void PrintTo(const SharingCallCase& call, std::ostream* out) {
  *out << call.name;
}

// Turns a case name into letters and digits only, as GoogleTest requires for the name of a
// parameterized test. Other characters are dropped and the next one kept is capitalized, so
// "getShareForPath, no share id" becomes "getShareForPathNoShareId". Names that differ only in
// punctuation, such as "a b" and "a, b", give the same result, and GoogleTest rejects duplicates,
// so labels need to differ in their letters or digits.
std::string testNameOf(const std::string& name) {
  std::string result;
  bool capital = false;
  for (char c : name) {
    // The character functions accept only values of unsigned char or EOF; a plain char may be
    // negative for bytes outside ASCII, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      capital = true;
      continue;
    }
    result += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    capital = false;
  }
  return result;
}

// Inserts both texts as they are, without escaping. A message with special characters has to be
// passed already escaped, as kCommandOk does with "a &amp; b"; the result is a string too, so it
// need not be a number.
std::string commandReplyWith(const std::string& result, const std::string& message) {
  return "<commands><command><type>type</type><result>" + result + "</result><message>" + message +
         "</message></command></commands>";
}

// Runs the case on the given client and reports success and failure in one string, ready to
// compare with the expected outcome. An exception derived from std::exception becomes text and
// does not escape; anything else thrown passes through.
std::string outcomeOf(const FakeServerClient& client, const SharingCallCase& call) {
  try {
    return "ok " + client.run<std::string>(call.run);
  } catch (const ServerError& e) {
    return "ServerError " + ServerError::caseName(e.errorCase()) + ": " + e.errorDescription();
  } catch (const CustomError& e) {
    return std::string("CustomError: ") + e.what();
  } catch (const HttpError& e) {
    // The response is read only for this kind of error, and only its status code is reported, for
    // example "HttpError status 500". The other kinds fall through to the general message.
    if (e.kind() == HttpError::Kind::statusCode) {
      return "HttpError status " + std::to_string(e.response()->statusCode);
    }
    return std::string("HttpError: ") + e.what();
  } catch (const XmlReadError& e) {
    return std::string("XmlReadError: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

}  // namespace vx::testing
