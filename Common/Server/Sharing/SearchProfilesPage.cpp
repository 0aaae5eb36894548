#include "Common/Server/Sharing/SearchProfilesPage.h"

#include "Common/Server/ReplyText.h"

namespace vx {

SearchProfilesProfileResp parseSearchProfilesProfile(const XmlLookup& profile) {
  SearchProfilesProfileResp found;
  found.userId = profile["userid"].text();
  found.username = profile["username"].text();
  found.emailId = profile["emailid"].text();
  found.displayName = profile["displayname"].text();
  // Read as text: an empty or unreadable size limit is no failure.
  const auto sizeLimit = profile["sizelimit"].optionalText();
  found.sizeLimit = sizeLimit ? replytext::parseSignedDecimal(*sizeLimit).value_or(0) : 0;
  found.hasProfileImage = profile["hasprofileimage"].text();
  found.status = profile["status"].optionalInt64();
  found.isExternal = profile["isexternal"].optionalBool();
  found.phone = profile["phone"].optionalText();
  found.inviteAllowed = profile["inviteallowed"].optionalInt64();
  found.inviteNotAllowedError = profile["invitenotallowederror"].optionalText();
  found.emailTemplate = profile["emailtemplate"].optionalText();
  return found;
}

SearchProfilesMetaResp parseSearchProfilesMeta(const XmlLookup& meta) {
  SearchProfilesMetaResp found;
  found.showEmailPreview = meta["showemailpreview"].int64();
  found.sendEmail = meta["sendemail"].int64();
  found.inviteAllowed = meta["inviteallowed"].optionalInt64();
  // Mixed case here, unlike the profile's "invitenotallowederror".
  found.inviteNotAllowedError = meta["inviteNotAllowedError"].optionalText();
  found.newUserEmailTemplate = meta["newuseremailtemplate"].optionalText();
  found.phoneNumberRequired = meta["phonenumberrequired"].optionalInt64();
  found.displayNameRequired = meta["displaynamerequired"].optionalInt64();
  return found;
}

SearchProfilesPage parseSearchProfilesReply(const pugi::xml_node& document) {
  const XmlLookup profiles = XmlLookup(document)["profiles"];
  SearchProfilesPage page;
  for (const XmlLookup& profile : profiles.all("profile")) {
    page.profiles.push_back(parseSearchProfilesProfile(profile));
  }
  const auto metas = profiles.all("meta");
  if (!metas.empty()) page.meta = parseSearchProfilesMeta(metas.front());
  return page;
}

}  // namespace vx
