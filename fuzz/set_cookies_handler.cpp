// SetCookiesFromHTTPHeaders for the stored domain: the input is the URL and
// then the header lines ("key: value"), one per line, so that every input is a
// well-formed request and the cookie readers behind the handler get the bytes.
// Text fields of a request are UTF-8 or the request does not decode, so other
// bytes are left out of the corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Utf8.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HandlerHarness.h"
#include "stelvo_session.pb.h"

namespace {

SetCookiesFromHTTPHeadersParams requestOf(std::string_view text, const Domain& domain) {
  SetCookiesFromHTTPHeadersParams request;
  *request.mutable_domain() = domain;
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (first) {
      request.set_url(std::string(line));
      first = false;
    } else {
      const std::size_t colon = line.find(':');
      auto* header = request.add_headers();
      header->set_key(std::string(line.substr(0, colon)));
      if (colon != std::string_view::npos) header->set_value(std::string(line.substr(colon + 1)));
    }
    start = end + 1;
  }
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = vx::fuzz::textOf(data, size);
  if (!vx::platform::isValidUtf8(text)) return -1;
  auto& harness = vx::fuzz::HandlerHarness::shared();
  static const vx::fuzz::HandlerHarness::Method method{"/Stelvo/SetCookiesFromHTTPHeaders", false};
  const auto request = requestOf(text, harness.domain());
  harness.call(method, request.SerializeAsString());
  return 0;
}
