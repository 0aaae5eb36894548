// The folder listing and the sync-folder list, as the server sends them.
#include <cstddef>
#include <cstdint>

#include "Common/Server/Model/FileListing.h"
#include "Common/Server/Model/SyncFolderList.h"
#include "Common/Server/ReplyText.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = vx::replytext::parseBody(vx::fuzz::textOf(data, size));
  vx::fuzz::readRefusalsAllowed([&] { vx::FileListing::fromReply(reply, "/a/b"); });
  vx::fuzz::readRefusalsAllowed([&] {
    vx::SyncFolderList::fromReply(reply);
    vx::SyncFolderList::refusesAccount(reply);
  });
  return 0;
}
