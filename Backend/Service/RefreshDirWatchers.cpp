#include "Backend/Service/RefreshDirWatchers.h"

#include <boost/asio/post.hpp>
#include <utility>

#include "Platform/Executors.h"

namespace vx {

RefreshDirWatchers& RefreshDirWatchers::shared() {
  static auto* holder = new RefreshDirWatchers();
  return *holder;
}

std::int64_t RefreshDirWatchers::registerWatcher(WatcherData watcher) {
  std::lock_guard lock(mutex_);
  const std::int64_t id = currId_++;
  refreshDirWatchers_.emplace(id, std::move(watcher));
  return id;
}

void RefreshDirWatchers::deliver(const std::string& domainId, const std::string& dir) {
  RefreshedDirsResult message;
  message.add_dirs(dir);
  // The whole walk is one step of the holder: deliveries do not interleave,
  // so every watcher sees the directories in one order. A failed send only
  // starts the removal, which takes its own step later.
  std::lock_guard lock(mutex_);
  for (const auto& [id, watcher] : refreshDirWatchers_) {
    if (watcher.domain.id() != domainId) continue;
    watcher.callback(message, [this, id = id](const std::exception_ptr& failure) {
      if (!failure) return;
      boost::asio::post(platform::poolExecutor(), [this, id] { removeWatcher(id); });
    });
  }
}

std::optional<RefreshDirWatchers::WatcherData> RefreshDirWatchers::removeWatcher(std::int64_t id) {
  std::optional<WatcherData> removed;
  {
    std::lock_guard lock(mutex_);
    const auto found = refreshDirWatchers_.find(id);
    if (found == refreshDirWatchers_.end()) return std::nullopt;
    removed = std::move(found->second);
    refreshDirWatchers_.erase(found);
  }
  if (removed->promise)
    removed->promise(grpc::Status(grpc::StatusCode::INTERNAL, "Watcher removed"));
  return removed;
}

}  // namespace vx
