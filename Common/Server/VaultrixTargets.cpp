#include "Common/Server/VaultrixTargets.h"

#include "Common/Server/Http/TargetEncoding.h"

namespace vx {

using targetencoding::oneZero;

HttpMethod VaultrixTargets::methodOf(Case c) {
  switch (c) {
    case Case::downloadFile:
    case Case::getprofileimage:
    case Case::getcustomimage:
    case Case::getSharePassword:
    case Case::rtmConnect:
    case Case::getRandomPassword:
      return HttpMethod::get;
    default:
      return HttpMethod::post;
  }
}

VaultrixTargets VaultrixTargets::withParameters(Case c, std::string path,
                                                RequestParameters parameters) {
  VaultrixTargets target(c, std::move(path));
  target.task_.kind = RequestTask::Kind::parameters;
  target.task_.parameters = std::move(parameters);
  return target;
}

VaultrixTargets VaultrixTargets::withCommon(Case c, std::string path, const ServerInfo& serverInfo,
                                            const RequestParameters& own) {
  RequestParameters parameters = commonParameters(serverInfo);
  parameters.merge(own);
  return withParameters(c, std::move(path), std::move(parameters));
}

VaultrixTargets VaultrixTargets::bare(Case c, std::string path) {
  return VaultrixTargets(c, std::move(path));
}

VaultrixTargets& VaultrixTargets::requireAuth() {
  headers_.emplace_back("VAULTRIX-REQUIRE-AUTH", "1");
  return *this;
}

namespace {

// The credential of a login: the password, the device code, or none for
// single sign-on.
void addCredential(RequestParameters& parameters, const ServerInfo& serverInfo) {
  switch (serverInfo.loginType) {
    case Setting::DeviceAuthentication:
      parameters.set("dsc", serverInfo.password);
      break;
    case Setting::SingleSignOn:
      break;
    default:
      parameters.set("password", serverInfo.password);
      break;
  }
}

}  // namespace

VaultrixTargets VaultrixTargets::login(const ServerInfo& serverInfo) {
  RequestParameters own;
  own.set("tfa", "1");
  addCredential(own, serverInfo);
  return withCommon(Case::login, "/core/loginguest", serverInfo, own);
}

VaultrixTargets VaultrixTargets::login2FA(const ServerInfo& serverInfo,
                                          const std::string& twoFAToken,
                                          const std::string& twoFACode) {
  RequestParameters own;
  own.set("tfa", "1");
  own.set("token", twoFAToken);
  own.set("code", twoFACode);
  addCredential(own, serverInfo);
  return withCommon(Case::login2FA, "/core/2falogin", serverInfo, own);
}

VaultrixTargets VaultrixTargets::recordForFileAtPath(const std::string& path) {
  RequestParameters parameters;
  parameters.set("file", path);
  parameters.set("includeextrafields", "1");
  return withParameters(Case::recordForFileAtPath, "/core/fileinfo", std::move(parameters))
      .requireAuth();
}

VaultrixTargets VaultrixTargets::upload(UploadArguments arguments) {
  RequestParameters query;
  query.set("appname", "explorer");
  query.set("date", arguments.lastModified);
  query.set("path", arguments.targetPath);
  query.set("filename", arguments.filename);
  query.set("offset", std::to_string(arguments.offset));
  query.set("expandzip", "0");
  query.set("complete", oneZero(arguments.complete));
  query.set("overwrite", oneZero(arguments.overwrite));
  query.set("nofileoverwrite", oneZero(arguments.nofileoverwrite));
  query.set("filesize", std::to_string(arguments.filesize));
  query.setIfGiven("iflastmodified", targetencoding::decimal(arguments.iflastmodified));
  VaultrixTargets target(Case::upload, "/upload");
  target.task_.kind = RequestTask::Kind::upload;
  target.task_.parameters = std::move(query);
  target.task_.part = MultipartPart{"filedata", arguments.filename, arguments.mimeType,
                                    std::move(arguments.source)};
  return target.requireAuth();
}

VaultrixTargets VaultrixTargets::listFilesForPath(const std::string& path, FileSort sort,
                                                  bool ascending, bool forceCheckCSLock) {
  RequestParameters parameters;
  parameters.set("path", path);
  parameters.set("sortby", fileSortText(sort));
  parameters.set("sortdir", ascending ? "1" : "-1");
  for (const char* key : {"sendfavinfo", "sendcommentinfo", "sendmetadatasetinfo", "sendaboutinfo",
                          "sendlockinfo", "includeextrafields"}) {
    parameters.set(key, "1");
  }
  if (forceCheckCSLock) parameters.set("checkcslock", "1");
  return withParameters(Case::listFilesForPath, "/core/getfilelist", std::move(parameters))
      .requireAuth();
}

VaultrixTargets VaultrixTargets::getSyncFolderList(const std::vector<std::string>& paths) {
  RequestParameters parameters;
  parameters.set("count", std::to_string(paths.size()));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    parameters.set("path" + std::to_string(i + 1), paths[i]);
  }
  parameters.set("v", "1");
  parameters.set("skipsyncwithevents", "1");
  return withParameters(Case::getSyncFolderList, "/app/sync/getsyncfolderlist",
                        std::move(parameters));
}

VaultrixTargets VaultrixTargets::rtmPing(const std::string& clientTokenId,
                                         const std::string& pingId) {
  RequestParameters parameters;
  parameters.set("op", "rtmping");
  parameters.set("clientid", clientTokenId);
  parameters.set("pingid", pingId);
  return withParameters(Case::rtmPing, "/core/rtmping", std::move(parameters));
}

VaultrixTargets VaultrixTargets::requestDeviceAccess(const ServerInfo& serverInfo) {
  return withCommon(Case::requestDeviceAccess, "/core/requestdeviceaccess", serverInfo, {});
}

VaultrixTargets VaultrixTargets::registerclientforrmc(const ServerInfo& serverInfo) {
  return withCommon(Case::registerclientforrmc, "/core/registerclientforrmc", serverInfo, {});
}

VaultrixTargets VaultrixTargets::getrmccommands(const ServerInfo& serverInfo) {
  return withCommon(Case::getrmccommands, "/core/getrmccommands", serverInfo, {});
}

VaultrixTargets VaultrixTargets::ackrmccommands(const std::vector<RMCCommand>& commands,
                                                const ServerInfo& serverInfo) {
  std::string rids;
  for (const auto& command : commands) {
    if (!rids.empty()) rids += "#";
    rids += command.rid;
  }
  RequestParameters own;
  own.set("command_rids", rids);
  return withCommon(Case::ackrmccommands, "/core/ackrmccommands", serverInfo, own);
}

VaultrixTargets VaultrixTargets::getprofileimage(const std::string& user) {
  RequestParameters parameters;
  parameters.set("username", user);
  return withParameters(Case::getprofileimage, "/core/getprofileimage", std::move(parameters));
}

VaultrixTargets VaultrixTargets::getcustomimage(const std::string& type) {
  RequestParameters parameters;
  parameters.set("type", type);
  return withParameters(Case::getcustomimage, "/core/getcustomimage", std::move(parameters));
}

VaultrixTargets VaultrixTargets::locksession(const ServerInfo& serverInfo) {
  RequestParameters parameters;
  parameters.set("remote_client_id", serverInfo.rmcID);
  return withParameters(Case::locksession, "/core/locksession", std::move(parameters));
}

VaultrixTargets VaultrixTargets::rmcUpgradeCheck(const ServerInfo& serverInfo, bool ackStatus,
                                                 const std::string& ackTime,
                                                 const std::optional<std::string>& statusMessage) {
  RequestParameters own;
  own.set("upgrade_ack_status", oneZero(ackStatus));
  own.setIfGiven("remote_client_status_message", statusMessage);
  own.set("last_upgrade_ack_time", ackTime);
  return withCommon(Case::rmcUpgradeCheck, "/core/rmcupgradecheck", serverInfo, own);
}

VaultrixTargets VaultrixTargets::send2FAOTP(const ServerInfo& serverInfo,
                                            const std::string& twoFAToken,
                                            std::int64_t methodType) {
  RequestParameters own;
  own.set("userid", serverInfo.userName);
  own.set("token", twoFAToken);
  own.set("type", std::to_string(methodType));
  return withCommon(Case::send2FAOTP, "/core/send2faotp", serverInfo, own);
}

VaultrixTargets VaultrixTargets::getSystemStatus() {
  return bare(Case::getSystemStatus, "/core/getsystemstatus");
}
VaultrixTargets VaultrixTargets::rtmConnect() {
  return bare(Case::rtmConnect, "/core/rtmconnect");
}
VaultrixTargets VaultrixTargets::getRandomPassword() {
  return bare(Case::getRandomPassword, "/core/getrandompassword");
}
VaultrixTargets VaultrixTargets::getProfileSettings() {
  return bare(Case::getProfileSettings, "/core/getprofilesettings");
}
VaultrixTargets VaultrixTargets::getCustomizationData() {
  return bare(Case::getCustomizationData, "/core/getcustomizationdata");
}
VaultrixTargets VaultrixTargets::getAuthInfo() {
  return bare(Case::getAuthInfo, "/core/getauthenticationinfo");
}

}  // namespace vx
