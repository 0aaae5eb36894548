// The replies of a login, of a two-factor step and of the authentication
// information: the command's result, message and configured methods, and the
// message a refused call's reply carries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Server/Model/AuthInfo.h"
#include "Common/Server/ReplyText.h"
#include "Common/Server/VaultrixREST.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = vx::replytext::parseBody(vx::fuzz::textOf(data, size));
  vx::fuzz::readRefusalsAllowed([&] {
    vx::replytext::commandText(reply, "result");
    vx::replytext::commandText(reply, "message");
    const auto configured = vx::replytext::commandText(reply, "mfa_configured");
    vx::VaultrixREST::parseMfaConfigured(configured.value_or(""));
  });
  vx::fuzz::readRefusalsAllowed([&] { vx::AuthInfo::fromReply(reply); });
  vx::fuzz::readRefusalsAllowed([&] {
    vx::HttpResponse refused;
    refused.statusCode = 400;
    refused.body = std::string(vx::fuzz::textOf(data, size));
    vx::VaultrixREST::commandMessageOf(refused);
    vx::VaultrixREST::errorMessage(refused.statusCode, &refused, false);
  });
  return 0;
}
