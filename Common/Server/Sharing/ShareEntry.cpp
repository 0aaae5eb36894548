#include "Common/Server/Sharing/ShareEntry.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

const char* const ShareEntry::elementNames[47] = {
    "defaultpolicysharemode",
    "defaultdisallowsharechange",
    "shareid",
    "sharename",
    "sharelocation",
    "readablelocation",
    "shareurl",
    "sharedobjname",
    "ext",
    "validityperiod",
    "validityperiodts",
    "expired",
    "sharesizelimit",
    "maxdownloads",
    "downloadcount",
    "allowpublicaccess",
    "allowpublicupload",
    "allowpublicviewonly",
    "allowpublicuploadonly",
    "isdir",
    "isvalid",
    "createddate",
    "createdts",
    "allowsync",
    "allowshare",
    "shareowner",
    "hidenotifications",
    "ispublicsecure",
    "defaultfile",
    "isreshare",
    "hidesendshareviaemail",
    "disallowprivatesharestogroups",
    "showadvancedsharedialog",
    "waitforapproval",
    "viewmode",
    "viewsize",
    "thumbsize",
    "allowedit",
    "allowdelete",
    "lastaccessdts",
    "lastaccess",
    "recentactivitycount",
    "drmwebviewer",
    "secureview",
    "maxaccesstimes",
    "successfulaccesstimes",
    "expirytimestamp",
};

ShareEntry ShareEntry::fromXml(const XmlLookup& share) {
  ShareEntry entry;
  entry.defaultPolicyShareMode = share[elementNames[0]].text();
  entry.defaultDisallowShareChange = share[elementNames[1]].text();
  entry.shareId = share[elementNames[2]].text();
  entry.shareName = share[elementNames[3]].text();
  entry.shareLocation = share[elementNames[4]].text();
  entry.readableLocation = share[elementNames[5]].text();
  entry.shareURL = share[elementNames[6]].text();
  entry.sharedObjName = share[elementNames[7]].text();
  entry.ext = share[elementNames[8]].text();
  entry.validityPeriod = share[elementNames[9]].text();
  entry.validityPeriodTS = share[elementNames[10]].int64();
  entry.expired = share[elementNames[11]].boolean();
  entry.shareSizeLimit = share[elementNames[12]].int64();
  entry.maxDownloads = share[elementNames[13]].int64();
  entry.downloadCount = share[elementNames[14]].int64();
  entry.allowPublicAccess = share[elementNames[15]].boolean();
  entry.allowPublicUpload = share[elementNames[16]].boolean();
  entry.allowPublicViewOnly = share[elementNames[17]].boolean();
  entry.allowPublicUploadOnly = share[elementNames[18]].boolean();
  entry.isDir = share[elementNames[19]].boolean();
  entry.isValid = share[elementNames[20]].boolean();
  entry.createdDate = share[elementNames[21]].text();
  entry.createdDateTS = share[elementNames[22]].int64();
  entry.allowSync = share[elementNames[23]].boolean();
  entry.allowShare = share[elementNames[24]].boolean();
  entry.shareOwner = share[elementNames[25]].text();
  entry.hideNotifications = share[elementNames[26]].boolean();
  entry.isPublicSecure = share[elementNames[27]].boolean();
  entry.defaultFile = share[elementNames[28]].text();
  entry.isReshare = share[elementNames[29]].boolean();
  entry.hideSendShareViaEmail = share[elementNames[30]].boolean();
  entry.disallowPrivateSharesToGroups = share[elementNames[31]].boolean();
  entry.showAdvancedShareDialog = share[elementNames[32]].boolean();
  entry.waitForApproval = share[elementNames[33]].boolean();
  entry.viewMode = share[elementNames[34]].text();
  entry.viewSize = share[elementNames[35]].int64();
  entry.thumbSize = share[elementNames[36]].int64();
  entry.allowEdit = share[elementNames[37]].boolean();
  entry.allowDelete = share[elementNames[38]].boolean();
  entry.lastAccessDts = share[elementNames[39]].int64();
  entry.lastAccess = share[elementNames[40]].text();
  entry.recentActivityCount = share[elementNames[41]].int64();
  entry.drmWebViewer = share[elementNames[42]].boolean();
  entry.secureView = share[elementNames[43]].boolean();
  entry.maxAccessTimes = share[elementNames[44]].int64();
  entry.successfulAccessTimes = share[elementNames[45]].int64();
  entry.expiryTimestamp = share[elementNames[46]].text();
  return entry;
}

std::string ShareEntry::description() const {
  return RecordDescription("ShareEntry")
      .text("defaultPolicyShareMode", defaultPolicyShareMode)
      .text("defaultDisallowShareChange", defaultDisallowShareChange)
      .text("shareId", shareId)
      .text("shareName", shareName)
      .text("shareLocation", shareLocation)
      .text("readableLocation", readableLocation)
      .text("shareURL", shareURL)
      .text("sharedObjName", sharedObjName)
      .text("ext", ext)
      .text("validityPeriod", validityPeriod)
      .number("validityPeriodTS", validityPeriodTS)
      .flag("expired", expired)
      .number("shareSizeLimit", shareSizeLimit)
      .number("maxDownloads", maxDownloads)
      .number("downloadCount", downloadCount)
      .flag("allowPublicAccess", allowPublicAccess)
      .flag("allowPublicUpload", allowPublicUpload)
      .flag("allowPublicViewOnly", allowPublicViewOnly)
      .flag("allowPublicUploadOnly", allowPublicUploadOnly)
      .flag("isDir", isDir)
      .flag("isValid", isValid)
      .text("createdDate", createdDate)
      .number("createdDateTS", createdDateTS)
      .flag("allowSync", allowSync)
      .flag("allowShare", allowShare)
      .text("shareOwner", shareOwner)
      .flag("hideNotifications", hideNotifications)
      .flag("isPublicSecure", isPublicSecure)
      .text("defaultFile", defaultFile)
      .flag("isReshare", isReshare)
      .flag("hideSendShareViaEmail", hideSendShareViaEmail)
      .flag("disallowPrivateSharesToGroups", disallowPrivateSharesToGroups)
      .flag("showAdvancedShareDialog", showAdvancedShareDialog)
      .flag("waitForApproval", waitForApproval)
      .text("viewMode", viewMode)
      .number("viewSize", viewSize)
      .number("thumbSize", thumbSize)
      .flag("allowEdit", allowEdit)
      .flag("allowDelete", allowDelete)
      .number("lastAccessDts", lastAccessDts)
      .text("lastAccess", lastAccess)
      .number("recentActivityCount", recentActivityCount)
      .flag("drmWebViewer", drmWebViewer)
      .flag("secureView", secureView)
      .number("maxAccessTimes", maxAccessTimes)
      .number("successfulAccessTimes", successfulAccessTimes)
      .text("expiryTimestamp", expiryTimestamp)
      .str();
}

}  // namespace vx
