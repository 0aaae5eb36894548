#include "Backend/Handlers/SharingReplies.h"

namespace vx::sharingReplies {

AddUsersToShareHttpParams invitationParams(const AddUsersToShareParams& q) {
  AddUsersToShareHttpParams p;
  if (q.has_sendemail()) p.sendEmail = q.sendemail();
  if (q.has_customsubject()) p.customSubject = q.customsubject();
  if (q.has_custommessage()) p.customMessage = q.custommessage();
  if (q.has_adduserstosharesubject()) p.subject = q.adduserstosharesubject();
  if (q.has_adduserstosharebody()) p.body = q.adduserstosharebody();
  if (q.has_addusertoshareemails()) p.emails = q.addusertoshareemails();
  if (q.has_addnewuserstosharesubject())
    p.addNewUsersToShareSubject = q.addnewuserstosharesubject();
  if (q.has_addnewuserstosharebody()) p.addNewUsersToShareBody = q.addnewuserstosharebody();
  if (q.has_addnewusertoshareemails()) p.addNewUsersToShareEmails = q.addnewusertoshareemails();
  if (q.has_adduserstosharelimitedsubject()) {
    p.addUsersToShareLimitedSubject = q.adduserstosharelimitedsubject();
  }
  if (q.has_adduserstosharelimitedbody()) {
    p.addUsersToShareLimitedBody = q.adduserstosharelimitedbody();
  }
  if (q.has_addusertosharelimitedemails()) {
    p.addUsersToShareLimitedEmails = q.addusertosharelimitedemails();
  }
  if (q.has_addnewuserstosharelimitedsubject()) {
    p.addNewUsersToShareLimitedSubject = q.addnewuserstosharelimitedsubject();
  }
  if (q.has_addnewuserstosharelimitedbody()) {
    p.addNewUsersToShareLimitedBody = q.addnewuserstosharelimitedbody();
  }
  if (q.has_addnewusertosharelimitedemails()) {
    p.addNewUsersToShareLimitedEmails = q.addnewusertosharelimitedemails();
  }
  if (q.has_sendcopy()) p.sendCopy = q.sendcopy();
  return p;
}

SearchGroupsResult searchGroupsReply(const SearchGroupsPage& page) {
  SearchGroupsResult reply;
  reply.mutable_meta()->set_total(page.total);
  if (!page.groups) return reply;
  for (const auto& group : *page.groups) {
    auto* entry = reply.add_group();
    entry->set_autosyncgroup(group.autoSyncGroup.value_or(""));
    entry->set_createdon(group.createdOn.value_or(""));
    entry->set_createdonts(group.createdOnTimestamp.value_or(0));
    entry->set_disablemembersonsync(group.disableMembersOnSync.value_or(false));
    entry->set_emailid(group.emailId.value_or(""));
    entry->set_everyonegroup(group.everyoneGroup.value_or(""));
    entry->set_groupid(group.groupId);
    entry->set_groupname(group.groupName);
    entry->set_membercount(group.memberCount.value_or(0));
    entry->set_removemembersonsync(group.removeMembersOnSync.value_or(false));
    for (const auto& admin : group.admins) {
      auto* made = entry->add_admins();
      made->set_username(admin.username);
      made->set_addpermission(admin.addPermission.value_or(false));
      made->set_deletepermission(admin.deletePermission.value_or(false));
    }
  }
  return reply;
}

GetGroupAccessForShareResult groupAccessReply(const GroupAccessForShare& access) {
  GetGroupAccessForShareResult reply;
  reply.mutable_meta()->set_ispublic(access.isPublic);
  for (const auto& group : access.groups) {
    auto* entry = reply.add_groups();
    entry->set_groupid(group.groupId);
    entry->set_groupname(group.groupName);
    entry->set_read(group.canRead);
    entry->set_write(group.canWrite);
    entry->set_sync(group.canSync);
    entry->set_share(group.canShare);
    entry->set_download(group.canDownload);
    entry->set_disallowdelete(group.disallowDelete);
    entry->set_allowmanage(group.allowManage);
  }
  return reply;
}

GetUserAccessForShareResult userAccessReply(const UserAccessForShare& access) {
  GetUserAccessForShareResult reply;
  reply.mutable_meta()->set_ispublic(access.isPublic);
  for (const auto& user : access.users) {
    auto* entry = reply.add_user();
    entry->set_name(user.name);
    entry->set_read(user.canRead);
    entry->set_write(user.canWrite);
    entry->set_sync(user.canSync);
    entry->set_share(user.canShare);
    entry->set_download(user.canDownload);
    entry->set_disallowdelete(user.disallowDelete);
    entry->set_allowmanage(user.allowManage);
    entry->set_status(user.status);
  }
  return reply;
}

}  // namespace vx::sharingReplies
