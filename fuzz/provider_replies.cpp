// What the domain's File Provider extension answers, through the handlers
// that call it. Bytes: the call; the Version outcome (a status code, and for
// OK the version as four bytes); the outcome of the call's own method; the
// rest is its FileInfo reply as the extension would send it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/HandlerHarness.h"
#include "rpc_provider.pb.h"
#include "stelvo_activities.pb.h"
#include "stelvo_mac.pb.h"

namespace {

using vx::fuzz::HandlerHarness;

constexpr int statusCodes = 17;
const std::string filePath = "/a/b.txt";

// Consumes the input from the front; past its end every byte is 0.
struct Bytes {
  std::string_view rest;
  std::uint8_t next() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
};

grpc::Status failure(std::uint8_t code) {
  return grpc::Status(static_cast<grpc::StatusCode>(code % statusCodes), "from the extension");
}

std::string fileInfo(const Domain& domain) {
  FileInfoMacParams request;
  *request.mutable_domain() = domain;
  request.set_path(filePath);
  return request.SerializeAsString();
}

std::string pin(const Domain& domain, const std::string& identifier) {
  SetPinRootItemParams request;
  *request.mutable_domain() = domain;
  request.set_identifier(identifier);
  request.set_pin(PIN);
  return request.SerializeAsString();
}

std::string unpinAll(const Domain& domain) {
  UnpinAllItemsParams request;
  *request.mutable_domain() = domain;
  return request.SerializeAsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& harness = HandlerHarness::shared();
  auto& extension = harness.extension();
  Bytes bytes{vx::fuzz::textOf(data, size)};
  const std::uint8_t call = bytes.next();

  if (const std::uint8_t versionCode = bytes.next() % statusCodes; versionCode != 0) {
    extension.failVersion(failure(versionCode));
  } else {
    std::uint32_t version = 0;
    for (int i = 0; i < 4; ++i) version |= std::uint32_t{bytes.next()} << (8 * i);
    extension.answerVersion(static_cast<std::int32_t>(version));
  }
  const std::uint8_t ownCode = bytes.next() % statusCodes;
  // One identifier that always succeeds and one per failure, so the script
  // stays as small as the set of outcomes.
  const std::string identifier = "item-" + std::to_string(ownCode);
  if (ownCode != 0) {
    extension.failFileInfo(filePath, failure(ownCode));
    extension.failPin(identifier, failure(ownCode));
  } else {
    ProviderFileInfoResult reply;
    reply.ParseFromString(std::string(bytes.rest));
    extension.answerFileInfo(filePath, reply);
  }

  const Domain& domain = harness.domain();
  switch (call % 3) {
    case 0:
      harness.call({"/StelvoMac/FileInfoMac", false, nullptr}, fileInfo(domain));
      break;
    case 1:
      harness.call({"/Stelvo/SetPinRootItem", false, nullptr}, pin(domain, identifier));
      break;
    default:
      harness.call({"/Stelvo/SignalUnpinAllItems", false, nullptr}, unpinAll(domain));
      break;
  }
  return 0;
}
