/*
 * Builds the channel's address and token from the first record that the replytext readers find in
 * a reply.
 */
#include "Common/Server/Model/WebSocketInfo.h"

#include "Common/Server/ReplyText.h"
#include "Common/Utilities/Log.h"

namespace vx {

std::optional<WebSocketInfo> WebSocketInfo::fromReply(const pugi::xml_document& reply) {
  const auto records = replytext::childRecords(reply, "/rtm_connect/rtm");
  if (records.empty()) return std::nullopt;
  const auto& rtm = records.front();
  WebSocketInfo info;
  // An rtm_url that is present but empty still replaces the placeholder.
  if (const auto url = replytext::optionalText(rtm, "rtm_url")) {
    info.url = *url;
    logInfo("Attempt to use " + info.url + " to connect to ws server.");
  }
  info.token = replytext::text(rtm, "rtm_token");
  return info;
}

}  // namespace vx
