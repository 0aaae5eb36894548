// A downloaded update feed: a compact JWS checked against the signing key.
#include <cstddef>
#include <cstdint>

#include "Backend/AutoUpdate/UpdateFeedReader.h"
#include "fuzz/FuzzInput.h"

namespace {

// The public half of a key made for the seed feeds only; its private half was
// discarded, so no input can carry a valid signature other than the seeds'.
constexpr const char* seedSigningKey = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAER/pEt9aAPLewV0L2oXYx326R28Zl
h2zPt2Lk1d1IL8qxknCVHVQgXg2rPpOCQj3ojfWvdsxkQJDmLLkXVOwLOw==
-----END PUBLIC KEY-----)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vx::UpdateFeedReader reader(seedSigningKey);
  vx::fuzz::readRefusalsAllowed([&] { reader.read(vx::fuzz::textOf(data, size)).description(); });
  return 0;
}
