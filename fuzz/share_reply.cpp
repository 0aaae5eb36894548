// The replies of the sharing calls; the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/GroupAccessForShare.h"
#include "Common/Server/Sharing/SearchGroupsPage.h"
#include "Common/Server/Sharing/SearchProfilesPage.h"
#include "Common/Server/Sharing/ShareActivityItem.h"
#include "Common/Server/Sharing/SharePathWithPermissions.h"
#include "Common/Server/Sharing/ShareResp.h"
#include "Common/Server/Sharing/UserAccessForShare.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Server/XmlLookup.h"
#include "fuzz/FuzzInput.h"

namespace {

using Reader = void (*)(const pugi::xml_document&);

// Each as its call reads the reply.
constexpr Reader readers[] = {
    [](const pugi::xml_document& reply) { vx::ShareResp::fromXml(vx::XmlLookup(reply)["shares"]); },
    [](const pugi::xml_document& reply) { vx::SharePathWithPermissions::fromXml(reply); },
    [](const pugi::xml_document& reply) { vx::parseGroupAccessReply(reply); },
    [](const pugi::xml_document& reply) { vx::parseUserAccessForShareReply(reply); },
    [](const pugi::xml_document& reply) { vx::parseSearchGroupsReply(reply); },
    [](const pugi::xml_document& reply) { vx::parseSearchProfilesReply(reply); },
    [](const pugi::xml_document& reply) { vx::parseShareActivityReply(reply); },
    [](const pugi::xml_document& reply) { vx::VaultrixREST::parseCommandResult(reply); },
    [](const pugi::xml_document& reply) { vx::VaultrixREST::parseEmailStatus(reply); },
    [](const pugi::xml_document& reply) { vx::VaultrixREST::parseConfigSetting(reply); },
    [](const pugi::xml_document& reply) { vx::VaultrixREST::parseProfileSettings(reply); },
    [](const pugi::xml_document& reply) {
      // This reader takes a node and not the document, so the lookup of xml and then customdata is
      // part of what is exercised.
      vx::VaultrixREST::parseCustomizationData(
          vx::XmlLookup(reply)["xml"]["customdata"].required());
    },
};

}  // namespace

// Splits the input into a selector and a reply body, parses the body once and hands the document
// to the one reader the selector names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = vx::fuzz::selectedInput(data, size);
  // Without a selector there is nothing to choose a reader by, so the run ends.
  if (!input) return 0;
  const auto reply = vx::replytext::parseBody(input->rest);
  // The remainder keeps any selector inside the table: with its 12 readers, 14 gives index 2, the
  // group access reader. Adding, removing or moving an entry changes which reader a stored input
  // reaches.
  const Reader read = readers[input->selector % std::size(readers)];
  // Only the reader runs inside the wrapper; the body was parsed before it.
  vx::fuzz::readRefusalsAllowed([&] { read(reply); });
  return 0;
}
