#include "Common/Server/Sharing/ShareResp.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {
namespace {

// A meta with both children keeps the message. Like any step, one that
// matches two elements finds nothing: an odd meta never fails the reply.
std::optional<Meta> readMeta(const XmlLookup& meta) {
  if (auto message = meta["message"].textIfSingle()) {
    return Meta{std::move(*message), std::string()};
  }
  if (auto error = meta["error"].textIfSingle()) {
    return Meta{std::string(), std::move(*error)};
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
