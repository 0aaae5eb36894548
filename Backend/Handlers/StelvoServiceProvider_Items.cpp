#include <algorithm>
#include <boost/asio/awaitable.hpp>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Common/Server/Model/CollectingEnumerationObserver.h"
#include "Common/Utilities/Log.h"
#include "Platform/FileProviderPage.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

// A batch is evicted once more than this many items are collected.
constexpr std::size_t kEvictionBatchThreshold = 50;

// Evicts the items in order; a refusal is noted and the next item goes on.
void evictItems(const platform::FileProviderManager& manager,
                const platform::FileProviderItems& items, std::set<std::string>& refused) {
  logInfo("Evicting " + std::to_string(items.size()) + " items...");
  for (const auto& item : items) {
    const auto identifier = item->itemIdentifier();
    logDebug("Evicting item " + identifier);
    try {
      manager.evictItem(identifier);
    } catch (...) {
      logWarning("Evicting item " + identifier + " failed");
      refused.insert(identifier);
    }
  }
}

boost::asio::awaitable<EmptyResult> evictAllBody(EvictAllParams request) {
  // The framework's manager for the domain's name, not the cached one.
  const auto manager = fileProviderDomainManager()->manager(request.domain().name());
  if (!manager) throw HandlerError("Could not get manager for domain");
  const auto enumerator = manager->enumeratorForMaterializedItems();
  auto list = std::make_shared<CollectingEnumerationList>();
  // Items refused in this call stay materialised and are collected, and tried,
  // again. A batch needs one item not refused yet: more than 50 refusing items
  // would otherwise restart the enumeration for ever. Every batch then evicts
  // an item or refuses a new one, so the call ends.
  std::set<std::string> refused;
  const auto holdsANewItem = [&] {
    return std::ranges::any_of(
        list->items, [&](const auto& item) { return refused.count(item->itemIdentifier()) == 0; });
  };
  std::optional<platform::FileProviderPage> page =
      platform::FileProviderPage::initialPageSortedByName();
  for (;;) {
    auto collect = CollectingEnumerationObserver::collectPage(enumerator, std::move(*page), list);
    page = co_await std::move(collect);
    if (list->items.size() > kEvictionBatchThreshold && holdsANewItem()) {
      evictItems(*manager, list->items, refused);
      list->items.clear();
      page = platform::FileProviderPage::initialPageSortedByName();
      continue;
    }
    if (page) continue;
    evictItems(*manager, list->items, refused);
    co_return EmptyResult();
  }
}

boost::asio::awaitable<EmptyResult> deleteItemBody(DeleteItemParams request) {
  // An absent domain reads as an empty one; its lookup decides.
  const auto manager = DomainManagers::shared().getManager(request.domain());
  const auto url = manager.userVisibleURLForItem(request.identifier());
  if (!fs::exists(fs::symlink_status(url))) {
    throw fs::filesystem_error("Cannot delete the item", url,
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  fs::remove_all(url);
  co_return EmptyResult();
}

boost::asio::awaitable<GetFileIdentifierForPathResult> getFileIdentifierForPathBody(
    GetFileIdentifierForPathParams request) {
  const auto identifiers =
      fileProviderDomainManager()->identifierForUserVisibleFile(request.path());
  GetFileIdentifierForPathResult reply;
  reply.set_identifier(identifiers.itemIdentifier);
  co_return reply;
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::EvictAll(grpc::CallbackServerContext* context,
                                                          const EvictAllParams* request,
                                                          EmptyResult* reply) {
  return startCheckedUnaryTask(context, request, reply, requireDomainSet<EvictAllParams>,
                               FailureLine{}, evictAllBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DeleteItem(grpc::CallbackServerContext* context,
                                                            const DeleteItemParams* request,
                                                            EmptyResult* reply) {
  FailureLine failure{"deleteItem failed: ", LogLevel::warning};
  return startUnaryTask(context, request, reply, deleteItemBody, std::move(failure));
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetFileIdentifierForPath(
    grpc::CallbackServerContext* context, const GetFileIdentifierForPathParams* request,
    GetFileIdentifierForPathResult* reply) {
  return startUnaryTask(context, request, reply, getFileIdentifierForPathBody);
}

}  // namespace vx
