// Every Stelvo and StelvoMac request, through the in-process server to its
// handler: the first byte picks the method (its high bit puts the stored
// domain into the request), the rest is the message as sent.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "fuzz/HandlerHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = vx::fuzz::selectedInput(data, size);
  if (!input) return 0;
  auto& harness = vx::fuzz::HandlerHarness::shared();
  const auto& methods = harness.methods();
  const auto& method = methods[(input->selector & 0x7f) % methods.size()];
  if ((input->selector & 0x80) != 0) {
    harness.call(method, harness.withStoredDomain(method, input->rest));
  } else {
    harness.call(method, input->rest);
  }
  return 0;
}
