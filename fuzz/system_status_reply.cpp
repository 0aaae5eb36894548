// The server's system status and its real-time channel information.
#include <cstddef>
#include <cstdint>

#include "Common/Server/Model/VXSystemStatus.h"
#include "Common/Server/Model/WebSocketInfo.h"
#include "Common/Server/ReplyText.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = vx::replytext::parseBody(vx::fuzz::textOf(data, size));
  // Both readers get the same parsed reply, each in a wrapper of its own, so that a reply refused
  // as a system status is still tried as channel information.
  vx::fuzz::readRefusalsAllowed([&] { vx::VXSystemStatus::fromReply(reply); });
  vx::fuzz::readRefusalsAllowed([&] { vx::WebSocketInfo::fromReply(reply); });
  return 0;
}
