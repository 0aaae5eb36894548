#include "Backend/Handlers/SharingReplies.h"

namespace vx::sharingReplies {

CommonCommandResult commandReply(const CommandResult& command) {
  CommonCommandResult result;
  result.set_message(command.message);
  result.set_result(command.result);
  result.set_type(command.type);
  return result;
}

ShareResult shareResultFromEntry(const ShareEntry& e) {
  ShareResult r;
  r.set_defaultpolicysharemode(e.defaultPolicyShareMode);
  // The server's text; only "1" means the share's settings may not change.
  r.set_defaultdisallowsharechange(e.defaultDisallowShareChange == "1");
  r.set_shareid(e.shareId);
  r.set_sharename(e.shareName);
  r.set_sharelocation(e.shareLocation);
  r.set_readablelocation(e.readableLocation);
  r.set_shareurl(e.shareURL);
  r.set_sharedobjname(e.sharedObjName);
  r.set_ext(e.ext);
  r.set_viewmode(e.viewMode);
  r.set_validityperiod(e.validityPeriod);
  r.set_validityperiodts(e.validityPeriodTS);
  r.set_expired(e.expired);
  r.set_sharesizelimit(e.shareSizeLimit);
  r.set_maxdownloads(e.maxDownloads);
  r.set_downloadcount(e.downloadCount);
  r.set_viewsize(e.viewSize);
  r.set_thumbsize(e.thumbSize);
  r.set_allowpublicaccess(e.allowPublicAccess);
  r.set_allowpublicupload(e.allowPublicUpload);
  r.set_allowpublicviewonly(e.allowPublicViewOnly);
  r.set_allowpublicuploadonly(e.allowPublicUploadOnly);
  r.set_isdir(e.isDir);
  r.set_isvalid(e.isValid);
  r.set_createddate(e.createdDate);
  r.set_createdts(e.createdDateTS);
  r.set_allowedit(e.allowEdit);
  r.set_allowdelete(e.allowDelete);
  r.set_allowsync(e.allowSync);
  r.set_allowshare(e.allowShare);
  r.set_shareowner(e.shareOwner);
  r.set_hidenotifications(e.hideNotifications);
  r.set_ispublicsecure(e.isPublicSecure);
  r.set_defaultfile(e.defaultFile);
  r.set_lastaccessdts(e.lastAccessDts);
  r.set_isreshare(e.isReshare);
  r.set_lastaccess(e.lastAccess);
  r.set_recentactivitycount(e.recentActivityCount);
  r.set_hidesendshareviaemail(e.hideSendShareViaEmail);
  r.set_disallowprivatesharestogroups(e.disallowPrivateSharesToGroups);
  r.set_showadvancedsharedialog(e.showAdvancedShareDialog);
  r.set_waitforapproval(e.waitForApproval);
  r.set_drmwebviewer(e.drmWebViewer);
  r.set_secureview(e.secureView);
  r.set_maxaccesstimes(e.maxAccessTimes);
  r.set_successfulaccesstimes(e.successfulAccessTimes);
  r.set_expirytimestamp(e.expiryTimestamp);
  return r;
}

GetShareForPathResult shareReplyFromResp(const ShareResp& resp) {
  GetShareForPathResult reply;
  if (resp.shares) *reply.add_share() = shareResultFromEntry(*resp.shares);
  if (resp.meta) {
    auto* meta = reply.mutable_meta();
    meta->set_message(resp.meta->message.value_or(""));
    meta->set_error(resp.meta->error.value_or(""));
  }
  return reply;
}

ShareToSetParams shareParamsFromRequest(const UpdateShareParams& q) {
  ShareToSetParams p;
  if (q.has_sharename()) p.shareName = q.sharename();
  if (q.has_sharelocation()) p.shareLocation = q.sharelocation();
  if (q.has_validityperiod()) p.validityPeriod = q.validityperiod();
  if (q.has_sharesizelimit()) p.shareSizeLimit = q.sharesizelimit();
  if (q.has_maxdownloads()) p.maxDownloads = q.maxdownloads();
  if (q.has_hidenotifications()) p.hideNotifications = q.hidenotifications();
  if (q.has_allowpublicaccess()) p.allowPublicAccess = q.allowpublicaccess();
  if (q.has_allowpublicupload()) p.allowPublicUpload = q.allowpublicupload();
  if (q.has_allowpublicviewonly()) p.allowPublicViewOnly = q.allowpublicviewonly();
  if (q.has_allowpublicuploadonly()) p.allowPublicUploadOnly = q.allowpublicuploadonly();
  if (q.has_defaultfile()) p.defaultFile = q.defaultfile();
  if (q.has_sharepassword()) p.sharePassword = q.sharepassword();
  if (q.has_newshareowner()) p.newShareOwner = q.newshareowner();
  if (q.has_validityperiodts()) p.validityPeriodTs = q.validityperiodts();
  if (q.has_drmwebviewer()) p.drmWebViewer = q.drmwebviewer();
  if (q.has_screencaptureprotect()) p.screenCaptureProtect = q.screencaptureprotect();
  if (q.has_secureview()) p.secureView = q.secureview();
  if (q.has_maxaccesstimes()) p.maxAccessTimes = q.maxaccesstimes();
  if (q.has_expirytimestamp()) p.expiryTimestamp = q.expirytimestamp();
  return p;
}

}  // namespace vx::sharingReplies
