// The text of one WebSocket frame of the push channel.
#include <cstddef>
#include <cstdint>

#include "Common/Server/WebSocket/WebSocketEventsParser.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Specified never to throw: anything escaping is a finding.
  vx::parseEventJSON(vx::fuzz::textOf(data, size));
  return 0;
}
