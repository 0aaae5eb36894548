/*
 * Fills an AuthInfo from the first authenticationinfo/info record of a reply; further records are
 * ignored. The replytext readers fetch each field by its element name, and a reply without such a
 * record gives no result instead of one with default values.
 */
#include "Common/Server/Model/AuthInfo.h"

#include "Common/Server/ReplyText.h"

namespace vx {

std::optional<AuthInfo> AuthInfo::fromReply(const pugi::xml_document& reply) {
  const auto records = replytext::childRecords(reply, "/authenticationinfo/info");
  if (records.empty()) return std::nullopt;
  // Refers into records, which must therefore live until the last field is read.
  const auto& info = records.front();
  using replytext::flag;
  using replytext::numericFlag;
  using replytext::text;
  // A field added to the struct must be read here too, or it keeps its default in every result and
  // equality cannot tell two replies apart by it.
  AuthInfo result;
  result.profile = text(info, "profile");
  result.displayname = text(info, "displayname");
  result.peerid = text(info, "peerid");
  result.authenticated = flag(info, "authenticated");
  result.forcepasswordchange = flag(info, "forcepasswordchange");
  // Boolean fields go through two readers, flag and numericFlag; a new one needs the reader that
  // fits its element.
  result.isguestauthenticated = numericFlag(info, "isguestauthenticated");
  result.hash = text(info, "hash");
  result.guesthash = text(info, "guesthash");
  result.guesthashurl = text(info, "guesthashurl");
  result.isremote = numericFlag(info, "isremote");
  result.reasoncode = replytext::number(info, "reasoncode", 0);
  result.OS = text(info, "OS");
  result.authtype = text(info, "authtype");
  result.enablesaml = numericFlag(info, "enablesaml");
  result.userlevel = text(info, "userlevel");
  result.userauthtype = text(info, "userauthtype");
  result.samldomainsallowed = text(info, "samldomainsallowed");
  result.userssotype = text(info, "userssotype");
  result.captchaenabled = flag(info, "captchaenabled");
  result.recaptchakey = text(info, "recaptchakey");
  result.recaptchaurl = text(info, "recaptchaurl");
  result.ssodirectonly = flag(info, "ssodirectonly");
  result.usercansetphonenumber = numericFlag(info, "usercansetphonenumber");
  return result;
}

}  // namespace vx
