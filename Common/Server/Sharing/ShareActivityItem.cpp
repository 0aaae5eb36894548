#include "Common/Server/Sharing/ShareActivityItem.h"

#include "Common/Server/ReplyText.h"

namespace vx {

ShareActivityItem ShareActivityItem::fromXml(const XmlLookup& shareactivity) {
  ShareActivityItem item;
  if (auto code = shareactivity["actioncode"].textIfSingle()) {
    item.actioncode = replytext::parseSignedDecimal(*code);
  }
  item.how = shareactivity["how"].textIfSingle();
  item.ip = shareactivity["ip"].textIfSingle();
  item.misc = shareactivity["misc"].textIfSingle();
  item.name = shareactivity["name"].textIfSingle();
  item.path = shareactivity["path"].textIfSingle();
  item.shareEmailTo = shareactivity["sharetoemail"].textIfSingle();
  item.shareId = shareactivity["shareid"].textIfSingle();
  item.when = shareactivity["when"].textIfSingle();
  item.who = shareactivity["who"].textIfSingle();
  return item;
}

std::vector<ShareActivityItem> parseShareActivityReply(const pugi::xml_node& document) {
  std::vector<ShareActivityItem> items;
  for (const XmlLookup& entry : XmlLookup(document)["shareactivities"].all("shareactivity")) {
    items.push_back(ShareActivityItem::fromXml(entry));
  }
  return items;
}

}  // namespace vx
