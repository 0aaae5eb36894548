#include "Common/Server/Model/FileListing.h"

#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Server/Errors/VaultrixErrors.h"
#include "Common/Server/ReplyText.h"
#include "Common/Utilities/Log.h"

namespace vx {

FileListing FileListing::fromReply(const pugi::xml_document& reply, const std::string& path) {
  const auto metas = replytext::childRecords(reply, "/entries/meta");
  if (metas.empty()) throw CustomError("List error");
  logVerbose("listFilesForPath " + path + ": " + replytext::documentText(reply));
  FileListing listing;
  listing.meta = metas.front();
  if (replytext::text(listing.meta, "path").empty()) listing.meta["path"] = path;
  for (const auto& entry : replytext::childRecords(reply, "/entries/entry")) {
    listing.items.push_back(ProviderFileExtraInfo::fromServerEntry(entry));
  }
  const auto result = replytext::optionalText(listing.meta, "result");
  if (result == "0") {
    const std::string message =
        replytext::optionalText(listing.meta, "message").value_or("No message");
    logWarning("Result " + *result + " while listing " + path + ". Message: " + message);
    const std::string code = VaultrixErrors::getErrorFromMessage(message);
    if (!code.empty() && VaultrixErrors::isRetryable(code)) {
      throw ServerError::RetryableError(code + " " + VaultrixErrors::description(code));
    }
  }
  return listing;
}

}  // namespace vx
