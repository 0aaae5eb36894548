// The remote-management command list and the command replies of the device
// calls.
#include <cstddef>
#include <cstdint>

#include "Common/Server/Model/RMCCommand.h"
#include "Common/Server/ReplyText.h"
#include "Common/Server/VaultrixREST.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = vx::replytext::parseBody(vx::fuzz::textOf(data, size));
  vx::fuzz::readRefusalsAllowed([&] { vx::RMCCommand::listFromReply(reply); });
  vx::fuzz::readRefusalsAllowed([&] { vx::VaultrixREST::parseCommandResult(reply); });
  return 0;
}
