#include "Common/Server/Http/TargetEncoding.h"
#include "Common/Server/VaultrixTargets.h"

namespace vx {

using targetencoding::decimal;
using targetencoding::oneZero;
using targetencoding::trueFalse;

namespace {

RequestParameters shareOnly(const std::string& shareId) {
  RequestParameters parameters;
  parameters.set("shareid", shareId);
  return parameters;
}

template <class Access>
void addAccessFlags(RequestParameters& parameters, const Access& access) {
  parameters.set("download", trueFalse(access.download));
  parameters.set("write", trueFalse(access.write));
  parameters.set("share", trueFalse(access.share));
  parameters.set("sync", trueFalse(access.sync));
  parameters.set("allowmanage", trueFalse(access.allowManage));
  parameters.set("disallowdelete", trueFalse(access.disallowDelete));
}

// An absent start or limit goes out as "0", a zero is left out.
void addPaging(RequestParameters& parameters, const char* key,
               const std::optional<std::int64_t>& value) {
  if (!value) {
    parameters.set(key, "0");
  } else if (*value != 0) {
    parameters.set(key, std::to_string(*value));
  }
}

}  // namespace

VaultrixTargets VaultrixTargets::getShareForPath(const std::string& path,
                                                 const std::optional<std::string>& shareId) {
  RequestParameters parameters;
  parameters.set("path", path);
  parameters.setIfGiven("shareid", shareId);
  return withParameters(Case::getShareForPath, "core/getshareforpath", std::move(parameters));
}

VaultrixTargets VaultrixTargets::getUserAccessForShare(const std::string& shareId) {
  return withParameters(Case::getUserAccessForShare, "/core/getuseraccessforshare",
                        shareOnly(shareId));
}

VaultrixTargets VaultrixTargets::quickShare(const std::string& path) {
  RequestParameters parameters;
  parameters.set("sharelocation", path);
  return withParameters(Case::quickShare, "/core/quickshare", std::move(parameters));
}

VaultrixTargets VaultrixTargets::deleteShare(const std::string& shareId) {
  return withParameters(Case::deleteShare, "/core/deleteshare", shareOnly(shareId));
}

VaultrixTargets VaultrixTargets::addUserToShare(const std::string& userId,
                                                const std::string& shareId) {
  RequestParameters parameters;
  parameters.set("userid", userId);
  parameters.set("shareid", shareId);
  return withParameters(Case::addUserToShare, "/core/addusertoshare", std::move(parameters));
}

VaultrixTargets VaultrixTargets::setAllowPublicAccess(const SetAllowPublicAccess& params) {
  return withParameters(Case::setAllowPublicAccess, "/core/setallowpublicaccess",
                        params.encodeParameters());
}

VaultrixTargets VaultrixTargets::addGroupToShare(const std::string& groupId,
                                                 const std::string& shareId) {
  RequestParameters parameters;
  parameters.set("groupid", groupId);
  parameters.set("shareid", shareId);
  return withParameters(Case::addGroupToShare, "/core/addgrouptoshare", std::move(parameters));
}

VaultrixTargets VaultrixTargets::deleteGroupFromShare(const std::string& groupId,
                                                      const std::string& shareId) {
  RequestParameters parameters;
  parameters.set("groupid", groupId);
  parameters.set("shareid", shareId);
  return withParameters(Case::deleteGroupFromShare, "/core/deletegroupfromshare",
                        std::move(parameters));
}

VaultrixTargets VaultrixTargets::setGroupAccessForShare(const std::string& groupId,
                                                        const std::string& shareId,
                                                        const GroupAccessForSet& access) {
  RequestParameters parameters;
  parameters.set("groupid", groupId);
  parameters.set("shareid", shareId);
  addAccessFlags(parameters, access);
  return withParameters(Case::setGroupAccessForShare, "/core/setgroupaccessforshare",
                        std::move(parameters));
}

VaultrixTargets VaultrixTargets::getSharePassword(const std::string& shareId) {
  return withParameters(Case::getSharePassword, "/core/getsharepassword", shareOnly(shareId));
}

VaultrixTargets VaultrixTargets::setUserAccessForShare(const std::string& shareId,
                                                       const std::string& userId,
                                                       const UserAccessForSet& access) {
  RequestParameters parameters;
  parameters.set("shareid", shareId);
  parameters.set("userid", userId);
  addAccessFlags(parameters, access);
  return withParameters(Case::setUserAccessForShare, "/core/setuseraccessforshare",
                        std::move(parameters));
}

VaultrixTargets VaultrixTargets::updateShare(const std::string& shareId,
                                             const std::optional<ShareToSetParams>& params) {
  RequestParameters parameters = shareOnly(shareId);
  if (params) {
    const ShareToSetParams& p = *params;
    parameters.setIfGiven("sharename", p.shareName);
    parameters.setIfGiven("sharelocation", p.shareLocation);
    parameters.setIfGiven("validityperiod", p.validityPeriod);
    parameters.setIfGiven("sharesizelimit", decimal(p.shareSizeLimit));
    parameters.setIfGiven("maxdownloads", decimal(p.maxDownloads));
    parameters.setIfGiven("hidenotifications", oneZero(p.hideNotifications));
    parameters.setIfGiven("sharepassword", p.sharePassword);
    parameters.setIfGiven("allowpublicaccess", oneZero(p.allowPublicAccess));
    parameters.setIfGiven("allowpublicupload", oneZero(p.allowPublicUpload));
    parameters.setIfGiven("allowpublicviewonly", oneZero(p.allowPublicViewOnly));
    parameters.setIfGiven("allowpublicuploadonly", oneZero(p.allowPublicUploadOnly));
    parameters.setIfGiven("newshareowner", p.newShareOwner);
    parameters.setIfGiven("defaultfile", p.defaultFile);
    parameters.setIfGiven("drmwebviewer", oneZero(p.drmWebViewer));
    parameters.setIfGiven("screencaptureprotect", oneZero(p.screenCaptureProtect));
    parameters.setIfGiven("secureview", oneZero(p.secureView));
    parameters.setIfGiven("maxaccesstimes", decimal(p.maxAccessTimes));
    parameters.setIfGiven("validityperiodts", decimal(p.validityPeriodTs));
    parameters.setIfGiven("expirytimestamp", decimal(p.expiryTimestamp));
  }
  return withParameters(Case::updateShare, "/core/updateshare", std::move(parameters));
}

VaultrixTargets VaultrixTargets::updateShareLink(const std::string& shareId,
                                                 const std::string& oldShareLink,
                                                 const std::string& newShareLink,
                                                 bool notifyUsers) {
  RequestParameters parameters = shareOnly(shareId);
  parameters.set("oldsharelink", oldShareLink);
  parameters.set("newsharelink", newShareLink);
  parameters.set("notifyusers", oneZero(notifyUsers));
  return withParameters(Case::updateShareLink, "/core/updatesharelink", std::move(parameters));
}

VaultrixTargets VaultrixTargets::addUsersToShare(
    const std::string& shareId, const std::string& users,
    const std::optional<AddUsersToShareHttpParams>& params) {
  RequestParameters parameters = shareOnly(shareId);
  parameters.set("users", users);
  if (params) {
    const AddUsersToShareHttpParams& p = *params;
    parameters.setIfGiven("sendemail", p.sendEmail);
    parameters.setIfGiven("custom_subject", p.customSubject);
    parameters.setIfGiven("custom_message", p.customMessage);
    parameters.setIfGiven("adduserstoshare_subject", p.subject);
    parameters.setIfGiven("adduserstoshare_body", p.body);
    parameters.setIfGiven("addusertoshare_emails", p.emails);
    parameters.setIfGiven("addnewuserstoshare_subject", p.addNewUsersToShareSubject);
    parameters.setIfGiven("addnewuserstoshare_body", p.addNewUsersToShareBody);
    parameters.setIfGiven("addnewusertoshare_emails", p.addNewUsersToShareEmails);
    parameters.setIfGiven("adduserstoshare_limited_subject", p.addUsersToShareLimitedSubject);
    parameters.setIfGiven("adduserstoshare_limited_body", p.addUsersToShareLimitedBody);
    parameters.setIfGiven("addusertoshare_limited_emails", p.addUsersToShareLimitedEmails);
    parameters.setIfGiven("addnewuserstoshare_limited_subject", p.addNewUsersToShareLimitedSubject);
    parameters.setIfGiven("addnewuserstoshare_limited_body", p.addNewUsersToShareLimitedBody);
    parameters.setIfGiven("addnewusertoshare_limited_emails", p.addNewUsersToShareLimitedEmails);
    parameters.setIfGiven("sendcopy", decimal(p.sendCopy));
  }
  return withParameters(Case::addUsersToShare, "/core/adduserstoshare", std::move(parameters));
}

VaultrixTargets VaultrixTargets::deleteUserFromShare(const std::string& shareId,
                                                     const std::string& userId) {
  RequestParameters parameters = shareOnly(shareId);
  parameters.set("userid", userId);
  return withParameters(Case::deleteUserFromShare, "/core/deleteuserfromshare",
                        std::move(parameters));
}

VaultrixTargets VaultrixTargets::getGroupAccessForShare(const std::string& shareId) {
  return withParameters(Case::getGroupAccessForShare, "/core/getgroupaccessforshare",
                        shareOnly(shareId));
}

VaultrixTargets VaultrixTargets::getSharePathWithPermissions(const std::string& path) {
  RequestParameters parameters;
  parameters.set("path", path);
  return withParameters(Case::getSharePathWithPermissions, "/core/getpathsharewithpermissions",
                        std::move(parameters));
}

VaultrixTargets VaultrixTargets::sendShareToEmail(const SendShareToEmailArguments& a) {
  RequestParameters parameters;
  parameters.set("from", a.from);
  parameters.set("toemailid", a.toEmailId);
  parameters.set("sharename", a.shareName);
  parameters.set("sharelocation", a.shareLocation);
  parameters.set("url", a.url);
  parameters.set("message", a.message);
  parameters.set("publicshare", a.publicShare);
  parameters.set("replyto", a.replyTo);
  parameters.set("userid", a.userId);
  parameters.setIfGiven("sharepassword", oneZero(a.sharePassword));
  return withParameters(Case::sendShareToEmail, "/core/sendsharetoemail", std::move(parameters));
}

VaultrixTargets VaultrixTargets::getShareActivityForShare(const std::string& shareId) {
  return withParameters(Case::getShareActivityForShare, "/core/getshareactivityforshare",
                        shareOnly(shareId));
}

VaultrixTargets VaultrixTargets::getEmailSubject(const std::string& param,
                                                 const std::optional<std::string>& toEmailId,
                                                 const std::optional<bool>& keepUserPlaceholders) {
  RequestParameters parameters;
  parameters.set("param", param);
  parameters.setIfGiven("toemailid", toEmailId);
  parameters.setIfGiven("keepuserplaceholders", oneZero(keepUserPlaceholders));
  return withParameters(Case::getEmailSubject, "/core/getemailsubject", std::move(parameters));
}

VaultrixTargets VaultrixTargets::getEmailTemplate(const EmailTemplateArguments& a) {
  RequestParameters parameters;
  parameters.set("templatename", a.templateName);
  parameters.setIfGiven("sharename", a.shareName);
  parameters.setIfGiven("shareurl", a.shareUrl);
  parameters.setIfGiven("sharelocation", a.shareLocation);
  parameters.setIfGiven("toemailid", a.toEmailId);
  parameters.setIfGiven("email", a.email);
  parameters.setIfGiven("keepuserplaceholders", oneZero(a.keepUserPlaceholders));
  return withParameters(Case::getEmailTemplate, "/core/getemailtemplate", std::move(parameters));
}

VaultrixTargets VaultrixTargets::searchProfiles(const SearchProfilesArguments& a) {
  RequestParameters parameters;
  parameters.setIfGiven("filter", a.filter);
  parameters.setIfGiven("context", a.context);
  parameters.setIfGiven("contextfilter", a.contextFilter);
  parameters.setIfGiven("shareid", a.shareId);
  parameters.setIfGiven("groupid", a.groupId);
  addPaging(parameters, "start", a.start);
  addPaging(parameters, "limit", a.limit);
  return withParameters(Case::searchProfiles, "/core/searchprofiles", std::move(parameters));
}

VaultrixTargets VaultrixTargets::searchGroups(const std::optional<std::int64_t>& start,
                                              const std::optional<std::int64_t>& limit,
                                              const std::optional<std::string>& filter) {
  RequestParameters parameters;
  parameters.setIfGiven("filter", filter);
  addPaging(parameters, "start", start);
  addPaging(parameters, "limit", limit);
  return withParameters(Case::searchGroups, "/core/searchgroups", std::move(parameters));
}

VaultrixTargets VaultrixTargets::getShareForId(const std::string& shareId) {
  return withParameters(Case::getShareForId, "/core/getshareforid", shareOnly(shareId));
}

VaultrixTargets VaultrixTargets::getUploadForm(const std::string& shareId) {
  return withParameters(Case::getUploadForm, "/core/getuploadform", shareOnly(shareId));
}

}  // namespace vx
