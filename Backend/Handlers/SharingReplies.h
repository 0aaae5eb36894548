#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Server/Model/ProviderFileExtraInfo.h"
#include "Common/Server/Model/VXSystemStatus.h"
#include "Common/Server/Sharing/AddUsersToShareHttpParams.h"
#include "Common/Server/Sharing/CommandResult.h"
#include "Common/Server/Sharing/CustomizationRecord.h"
#include "Common/Server/Sharing/GroupAccessForShare.h"
#include "Common/Server/Sharing/ProfileSettings.h"
#include "Common/Server/Sharing/SearchGroupsPage.h"
#include "Common/Server/Sharing/SearchProfilesPage.h"
#include "Common/Server/Sharing/ShareActivityItem.h"
#include "Common/Server/Sharing/SharePathWithPermissions.h"
#include "Common/Server/Sharing/ShareResp.h"
#include "Common/Server/Sharing/ShareToSetParams.h"
#include "Common/Server/Sharing/UserAccessForShare.h"
#include "stelvo_auth.pb.h"
#include "stelvo_server_info.pb.h"
#include "stelvo_share_members.pb.h"
#include "stelvo_share_permissions.pb.h"
#include "stelvo_shares.pb.h"

namespace vx::sharingReplies {

// The conversions between the sharing methods' messages and what the client
// object's calls take and return. None fails: an absent text becomes "", an
// absent number 0 and an absent flag false; an optional sub-message stays
// absent when the server gave nothing for it.

// Share records and commands (SharingReplies_Shares.cpp).
CommonCommandResult commandReply(const CommandResult& command);
ShareResult shareResultFromEntry(const ShareEntry& entry);
GetShareForPathResult shareReplyFromResp(const ShareResp& resp);
// The same share and meta in the reply type of another share method.
template <class Reply>
Reply shareReplyAs(const ShareResp& resp) {
  GetShareForPathResult made = shareReplyFromResp(resp);
  Reply reply;
  *reply.mutable_share() = std::move(*made.mutable_share());
  if (made.has_meta()) *reply.mutable_meta() = made.meta();
  return reply;
}
// The set fields only (zeros too); shareowner is read by nothing.
ShareToSetParams shareParamsFromRequest(const UpdateShareParams& request);

// Members of a share (SharingReplies_Members.cpp).
AddUsersToShareHttpParams invitationParams(const AddUsersToShareParams& request);
SearchGroupsResult searchGroupsReply(const SearchGroupsPage& page);
GetGroupAccessForShareResult groupAccessReply(const GroupAccessForShare& access);
GetUserAccessForShareResult userAccessReply(const UserAccessForShare& access);

// Activity, path permissions and profiles (SharingReplies_Profiles.cpp).
GetShareActivityForShareResult shareActivityReply(const std::vector<ShareActivityItem>& items);
GetPathShareWithPermissionsResult pathPermissionsReply(const SharePathWithPermissions& found);
GetProfileSettingsResult profileSettingsReply(const ProfileSettings& settings);
SearchProfilesResult searchProfilesReply(const SearchProfilesPage& page);

// Server information (SharingReplies_ServerInfo.cpp).
// `path` is the request's own text, echoed whatever the server calls the item.
GetFileInfoResult fileInfoReply(const std::string& path, const ProviderFileExtraInfo& record);
// Plain decimal notation, the shortest text that reads back as the same
// double, ".0" after a whole number ("1700000000.0", "0.5").
std::string modifiedEpochText(double seconds);
GetCustomizationDataResult customizationReply(const CustomizationRecord& record);
// The whole text as a decimal integer with an optional sign; 0 for anything
// else ("", " 12", "12a", out of range).
std::int64_t apiLevelNumber(const std::string& text);
GetSystemStatusResult systemStatusReply(const VXSystemStatus& status);

}  // namespace vx::sharingReplies
