#include "Common/Server/Sharing/ShareResp.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {
namespace {

std::optional<Meta> readMeta(const XmlLookup& meta) {
  // A meta with both children keeps the message.
  if (const XmlLookup message = meta["message"]; !message.isMissing()) {
    return Meta{message.text(), std::string()};
  }
  if (const XmlLookup error = meta["error"]; !error.isMissing()) {
    return Meta{std::string(), error.text()};
  }
  return std::nullopt;
}

}  // namespace

ShareResp ShareResp::fromXml(const XmlLookup& shares) {
  ShareResp reply;
  if (const XmlLookup share = shares["share"]; !share.isMissing()) {
    reply.shares = ShareEntry::fromXml(share);
  }
  reply.meta = readMeta(shares["meta"]);
  return reply;
}

std::string ShareResp::description() const {
  return RecordDescription("ShareResp")
      .raw("shares", shares ? shares->description() : "none")
      .raw("meta", meta ? meta->description() : "none")
      .str();
}

}  // namespace vx
