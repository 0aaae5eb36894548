#include "Common/Server/Model/VXSystemStatus.h"

namespace vx {

using replytext::flag;
using replytext::number;
using replytext::text;

VXSystemStatus VXSystemStatus::fromRecord(const replytext::Record& status) {
  VXSystemStatus result;
  result.appVersion = text(status, "appversion");
  result.sdkVersion = text(status, "sdkversion");
  result.baseVersion = text(status, "baseversion");
  result.apiLevel = text(status, "apilevel");
  result.peerId = text(status, "peerid");
  result.displayName = text(status, "displayname");
  result.os = text(status, "OS");
  result.oem = text(status, "oem");
  result.licensedTill = text(status, "licensedtill");
  result.teamFolderEnabled = flag(status, "teamfolderenabled");
  result.teamFolderName = text(status, "teamfoldername");
  result.teamFolderAccount = text(status, "teamfolderaccount");
  result.showSharedFiles = flag(status, "showsharedfiles");
  result.email = text(status, "email");
  result.rmcLevel = number(status, "rmclevel", 0);
  result.mediaSync = flag(status, "mediasync");
  result.mediaSyncStorePath = text(status, "mediasyncstorepath");
  result.syncApiLevel = number(status, "syncapilevel", 0);
  result.allowNetworkFolderSync = flag(status, "allownetworkfoldersync");
  result.disableMyFiles = flag(status, "disablemyfiles");
  result.networkFolderName = text(status, "networkfoldername");
  result.currentProfile = text(status, "currentprofile");
  result.realTimeEnabled = flag(status, "realtimeenabled");
  result.calendarType = text(status, "calendartype");
  result.timeFormat = text(status, "timeformat");
  result.dateFormat = text(status, "dateformat");
  result.disallowedFileExtensionsString = text(status, "uploadrestrictions");
  result.shareMode = number(status, "sharemode", 1);
  result.shareCount = number(status, "sharecount", 0);
  result.createAccountOnShareInvite = flag(status, "createaccountonshareinvite");
  result.drmWebViewer = flag(status, "drmwebviewer");
  result.drmViewerMaxFileSizeMb = number(status, "drmviewermaxfilesizemb", 0);
  result.canSearchOtherUsers = replytext::optionalText(status, "cansearchotherusers").value_or("1");
  result.newInvitations = number(status, "newinvitations", 0);
  result.mandatoryPasswordProtectedShare = flag(status, "mandatorypasswordprotectedshare");
  return result;
}

std::optional<VXSystemStatus> VXSystemStatus::fromReply(const pugi::xml_document& reply) {
  const auto records = replytext::childRecords(reply, "/xml/status");
  if (records.empty()) return std::nullopt;
  return fromRecord(records.front());
}

}  // namespace vx
