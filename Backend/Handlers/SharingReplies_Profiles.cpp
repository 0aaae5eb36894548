#include "Backend/Handlers/SharingReplies.h"

namespace vx::sharingReplies {
namespace {

using PathEntries = google::protobuf::RepeatedPtrField<GetPathShareWithPermissionsEntry>;

void appendPermissions(const std::vector<SharePathPermission>& found, PathEntries* entries) {
  for (const auto& principal : found) {
    auto* entry = entries->Add();
    entry->set_id(principal.id);
    entry->set_name(principal.name);
    entry->set_read(principal.permission.read);
    entry->set_download(principal.permission.download);
    entry->set_write(principal.permission.write);
    entry->set_share(principal.permission.share);
    entry->set_sync(principal.permission.sync);
    entry->set_delete_(principal.permission.delete_);
    entry->set_manage(principal.permission.manage);
  }
}

bool isOne(const std::optional<std::int64_t>& value) {
  return value == 1;
}

}  // namespace

GetShareActivityForShareResult shareActivityReply(const std::vector<ShareActivityItem>& items) {
  GetShareActivityForShareResult reply;
  for (const auto& item : items) {
    auto* entry = reply.add_shareactivity();
    entry->set_oid(item.shareId.value_or(""));
    entry->set_path(item.path.value_or(""));
    entry->set_name(item.name.value_or(""));
    entry->set_actioncode(item.actioncode.value_or(0));
    entry->set_who(item.who.value_or(""));
    entry->set_when(item.when.value_or(""));
    entry->set_how(item.how.value_or(""));
    entry->set_ip(item.ip.value_or(""));
    entry->set_shareemailto(item.shareEmailTo.value_or(""));
    entry->set_misc(item.misc.value_or(""));
  }
  return reply;
}

GetPathShareWithPermissionsResult pathPermissionsReply(const SharePathWithPermissions& found) {
  GetPathShareWithPermissionsResult reply;
  if (found.publics.empty() && found.users.empty() && found.groups.empty()) return reply;
  auto* permission = reply.mutable_permission();
  appendPermissions(found.publics, permission->mutable_public_());
  appendPermissions(found.users, permission->mutable_users());
  appendPermissions(found.groups, permission->mutable_groups());
  return reply;
}

GetProfileSettingsResult profileSettingsReply(const ProfileSettings& settings) {
  GetProfileSettingsResult reply;
  auto* entry = reply.mutable_profilesettings();
  entry->set_nickname(settings.nickname);
  entry->set_peerid(settings.peerid);
  entry->set_displayname(settings.displayname);
  entry->set_email(settings.email);
  entry->set_isremote(settings.isremote ? 1 : 0);
  entry->set_emailverifytag(settings.emailverifytag);
  return reply;
}

SearchProfilesResult searchProfilesReply(const SearchProfilesPage& page) {
  SearchProfilesResult reply;
  for (const auto& profile : page.profiles) {
    auto* entry = reply.add_profile();
    entry->set_userid(profile.userId);
    entry->set_username(profile.username);
    entry->set_emailid(profile.emailId);
    entry->set_status(profile.status.value_or(0));
    entry->set_isexternal(profile.isExternal.value_or(false));
    entry->set_displayname(profile.displayName);
    entry->set_sizelimit(profile.sizeLimit);
    entry->set_hasprofileimage(profile.hasProfileImage == "1");
    entry->set_phone(profile.phone.value_or(""));
  }
  if (page.meta) {
    const auto& found = *page.meta;
    auto* meta = reply.mutable_meta();
    meta->set_showemailpreview(found.showEmailPreview == 1);
    meta->set_sendemail(found.sendEmail == 1);
    meta->set_inviteallowed(isOne(found.inviteAllowed));
    meta->set_invitenotallowederror(found.inviteNotAllowedError.value_or(""));
    meta->set_newuseremailtemplate(found.newUserEmailTemplate.value_or(""));
    meta->set_phonenumberrequired(isOne(found.phoneNumberRequired));
    meta->set_displaynamerequired(isOne(found.displayNameRequired));
  }
  return reply;
}

}  // namespace vx::sharingReplies
