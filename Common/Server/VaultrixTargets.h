#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Server/Http/HttpMethod.h"
#include "Common/Server/Http/RequestTask.h"
#include "Common/Server/Model/FileSort.h"
#include "Common/Server/Model/RMCCommand.h"
#include "Common/Server/Model/ServerInfo.h"
#include "Common/Server/Sharing/AddUsersToShareHttpParams.h"
#include "Common/Server/Sharing/GroupAccessForSet.h"
#include "Common/Server/Sharing/SetAllowPublicAccess.h"
#include "Common/Server/Sharing/ShareToSetParams.h"
#include "Common/Server/Sharing/UserAccessForSet.h"
#include "Common/Server/Upload/UploadSource.h"

namespace vx {

// The server's REST endpoints. A value is one case with what its request
// needs; it yields the path, the method, the parameters with their encoding
// and the extra headers. Each built case has a factory of its own name.
class VaultrixTargets {
 public:
  // Every case in its fixed order; those without a factory are never sent.
  enum class Case {
    login,
    login2FA,
    recordForFileAtPath,
    metadataForFileAtPath,
    favoriteFile,
    unfavoriteFile,
    versionsForFile,
    downloadFile,
    upload,
    listFilesForPath,
    createDirectory,
    copyFile,
    moveFile,
    renameFile,
    deleteFile,
    createFavorite,
    renameFavorite,
    deleteFavorite,
    lockFile,
    unlockFile,
    getFileLockInfo,
    getSyncFolderList,
    getSyncDelta,
    rtmPing,
    requestDeviceAccess,
    registerclientforrmc,
    getrmccommands,
    ackrmccommands,
    getprofileimage,
    getcustomimage,
    locksession,
    getShareForPath,
    getUserAccessForShare,
    quickShare,
    deleteShare,
    addUserToShare,
    setAllowPublicAccess,
    addGroupToShare,
    deleteGroupFromShare,
    setGroupAccessForShare,
    getSharePassword,
    setUserAccessForShare,
    updateShare,
    updateShareLink,
    addUsersToShare,
    deleteUserFromShare,
    getGroupAccessForShare,
    getSharePathWithPermissions,
    sendShareToEmail,
    getShareActivityForShare,
    getEmailSubject,
    getEmailTemplate,
    searchProfiles,
    searchGroups,
    getShareForId,
    getUploadForm,
    rmcUpgradeCheck,
    send2FAOTP,
    getSystemStatus,
    rtmConnect,
    getRandomPassword,
    getProfileSettings,
    getCustomizationData,
    getAuthInfo,
  };

  struct UploadArguments {
    UploadSource source;
    std::string filename;
    std::optional<std::string> mimeType;
    std::string targetPath;
    std::string lastModified;
    std::uint64_t offset = 0;
    bool complete = false;
    bool overwrite = false;
    std::optional<std::int64_t> iflastmodified;
    bool nofileoverwrite = false;
    std::uint64_t filesize = 0;
  };

  struct SendShareToEmailArguments {
    std::string from, toEmailId, shareName, shareLocation, url, message, publicShare, replyTo,
        userId;
    std::optional<bool> sharePassword;
  };

  struct EmailTemplateArguments {
    std::string templateName;
    std::optional<std::string> shareName, shareUrl, shareLocation, toEmailId, email;
    std::optional<bool> keepUserPlaceholders;
  };

  struct SearchProfilesArguments {
    std::optional<std::string> filter, context, contextFilter, shareId, groupId;
    std::optional<std::int64_t> start, limit;
  };

  static VaultrixTargets login(const ServerInfo& serverInfo);
  static VaultrixTargets login2FA(const ServerInfo& serverInfo, const std::string& twoFAToken,
                                  const std::string& twoFACode);
  static VaultrixTargets recordForFileAtPath(const std::string& path);
  static VaultrixTargets upload(UploadArguments arguments);
  static VaultrixTargets listFilesForPath(const std::string& path, FileSort sort, bool ascending,
                                          bool forceCheckCSLock);
  static VaultrixTargets getSyncFolderList(const std::vector<std::string>& paths);
  static VaultrixTargets rtmPing(const std::string& clientTokenId, const std::string& pingId);
  static VaultrixTargets requestDeviceAccess(const ServerInfo& serverInfo);
  static VaultrixTargets registerclientforrmc(const ServerInfo& serverInfo);
  static VaultrixTargets getrmccommands(const ServerInfo& serverInfo);
  static VaultrixTargets ackrmccommands(const std::vector<RMCCommand>& commands,
                                        const ServerInfo& serverInfo);
  static VaultrixTargets getprofileimage(const std::string& user);
  static VaultrixTargets getcustomimage(const std::string& type);
  static VaultrixTargets locksession(const ServerInfo& serverInfo);
  static VaultrixTargets getShareForPath(const std::string& path,
                                         const std::optional<std::string>& shareId);
  static VaultrixTargets getUserAccessForShare(const std::string& shareId);
  static VaultrixTargets quickShare(const std::string& path);
  static VaultrixTargets deleteShare(const std::string& shareId);
  static VaultrixTargets addUserToShare(const std::string& userId, const std::string& shareId);
  static VaultrixTargets setAllowPublicAccess(const SetAllowPublicAccess& params);
  static VaultrixTargets addGroupToShare(const std::string& groupId, const std::string& shareId);
  static VaultrixTargets deleteGroupFromShare(const std::string& groupId,
                                              const std::string& shareId);
  static VaultrixTargets setGroupAccessForShare(const std::string& groupId,
                                                const std::string& shareId,
                                                const GroupAccessForSet& access);
  static VaultrixTargets getSharePassword(const std::string& shareId);
  static VaultrixTargets setUserAccessForShare(const std::string& shareId,
                                               const std::string& userId,
                                               const UserAccessForSet& access);
  static VaultrixTargets updateShare(const std::string& shareId,
                                     const std::optional<ShareToSetParams>& params);
  static VaultrixTargets updateShareLink(const std::string& shareId,
                                         const std::string& oldShareLink,
                                         const std::string& newShareLink, bool notifyUsers);
  static VaultrixTargets addUsersToShare(const std::string& shareId, const std::string& users,
                                         const std::optional<AddUsersToShareHttpParams>& params);
  static VaultrixTargets deleteUserFromShare(const std::string& shareId, const std::string& userId);
  static VaultrixTargets getGroupAccessForShare(const std::string& shareId);
  static VaultrixTargets getSharePathWithPermissions(const std::string& path);
  static VaultrixTargets sendShareToEmail(const SendShareToEmailArguments& arguments);
  static VaultrixTargets getShareActivityForShare(const std::string& shareId);
  static VaultrixTargets getEmailSubject(const std::string& param,
                                         const std::optional<std::string>& toEmailId,
                                         const std::optional<bool>& keepUserPlaceholders);
  static VaultrixTargets getEmailTemplate(const EmailTemplateArguments& arguments);
  static VaultrixTargets searchProfiles(const SearchProfilesArguments& arguments);
  static VaultrixTargets searchGroups(const std::optional<std::int64_t>& start,
                                      const std::optional<std::int64_t>& limit,
                                      const std::optional<std::string>& filter);
  static VaultrixTargets getShareForId(const std::string& shareId);
  static VaultrixTargets getUploadForm(const std::string& shareId);
  static VaultrixTargets rmcUpgradeCheck(const ServerInfo& serverInfo, bool ackStatus,
                                         const std::string& ackTime,
                                         const std::optional<std::string>& statusMessage);
  static VaultrixTargets send2FAOTP(const ServerInfo& serverInfo, const std::string& twoFAToken,
                                    std::int64_t methodType);
  static VaultrixTargets getSystemStatus();
  static VaultrixTargets rtmConnect();
  static VaultrixTargets getRandomPassword();
  static VaultrixTargets getProfileSettings();
  static VaultrixTargets getCustomizationData();
  static VaultrixTargets getAuthInfo();

  // The eight client-identification parameters, read afresh for each request.
  static RequestParameters commonParameters(const ServerInfo& serverInfo);
  // "Corvexa Quorle macOS (" + host + ")"; "unknown" when the system gives no name.
  static std::string clientDisplayName(const std::optional<std::string>& hostName);
  // The short version, " (", the build mark, ")": the build mark is the first 11
  // characters of a commit hash longer than 10 characters, else the bundle version.
  static std::string clientAppVersion(const std::optional<std::string>& shortVersion,
                                      const std::optional<std::string>& gitCommitHash,
                                      const std::string& bundleVersion);

  Case caseValue() const { return case_; }
  int position() const { return static_cast<int>(case_); }
  const std::string& path() const { return path_; }
  HttpMethod method() const { return methodOf(case_); }
  const RequestTask& task() const { return task_; }
  // The extra headers of the case (none for most).
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  static HttpMethod methodOf(Case c);

 private:
  VaultrixTargets(Case c, std::string path) : case_(c), path_(std::move(path)) {}
  static VaultrixTargets withParameters(Case c, std::string path, RequestParameters parameters);
  static VaultrixTargets withCommon(Case c, std::string path, const ServerInfo& serverInfo,
                                    const RequestParameters& own);
  static VaultrixTargets bare(Case c, std::string path);
  VaultrixTargets& requireAuth();

  Case case_;
  std::string path_;
  RequestTask task_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

}  // namespace vx
