#include "Common/Server/VaultrixREST.h"

namespace vx {

CommandResult VaultrixREST::parseCommandResult(const pugi::xml_node& document) {
  const XmlLookup command = XmlLookup(document)["commands"]["command"];
  CommandResult reply;
  reply.type = command["type"].text();
  const XmlLookup result = command["result"];
  if (result.isMissing()) throw ServerError::NonRetryableError("Result element not found");
  reply.result = result.int64();
  reply.message = command["message"].text();
  return reply;
}

EmailStatus VaultrixREST::parseEmailStatus(const pugi::xml_node& document) {
  const XmlLookup emailstatus = XmlLookup(document)["sendsharetoemail"]["emailstatus"];
  EmailStatus status;
  status.status = emailstatus["status"].text() == "1";
  status.reason = emailstatus["reason"].optionalText().value_or("");
  return status;
}

ConfigSetting VaultrixREST::parseConfigSetting(const pugi::xml_node& document) {
  const XmlLookup setting = XmlLookup(document)["config"]["setting"];
  return ConfigSetting{setting["param"].text(), setting["value"].text()};
}

ProfileSettings VaultrixREST::parseProfileSettings(const pugi::xml_node& document) {
  const XmlLookup profile = XmlLookup(document)["settings"]["profilesettings"];
  ProfileSettings settings;
  settings.nickname = profile["nickname"].text();
  settings.peerid = profile["peerid"].text();
  settings.displayname = profile["displayname"].text();
  settings.email = profile["email"].text();
  settings.isremote = profile["isremote"].text() == "1";
  settings.emailverifytag = profile["emailverifytag"].text();
  return settings;
}

CustomizationRecord VaultrixREST::parseCustomizationData(const XmlLookup& customdata) {
  CustomizationRecord record;
  for (const auto& [element, field] : CustomizationRecord::textFields) {
    record.*field = customdata[element].textIfSingle();
  }
  // A record without the element is no community edition: 0, not absent.
  const XmlLookup edition = customdata["communityedition"];
  if (edition.isMissing()) {
    record.communityedition = 0;
  } else if (auto text = edition.textIfSingle()) {
    record.communityedition = replytext::parseSignedDecimal(*text);
  }
  return record;
}

}  // namespace vx
