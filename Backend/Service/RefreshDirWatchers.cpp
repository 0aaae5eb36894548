#include "Backend/Service/RefreshDirWatchers.h"

#include <boost/asio/post.hpp>
#include <utility>
#include <vector>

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
  // The map is read in one step and the sends made outside the lock, so that
  // a send that fails at once (and so removes its watcher) cannot meet it.
  std::vector<std::pair<std::int64_t, WatcherData>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, watcher] : refreshDirWatchers_) {
      if (watcher.domain.id() == domainId) matching.emplace_back(id, watcher);
    }
  }
  RefreshedDirsResult message;
  message.add_dirs(dir);
  for (const auto& [id, watcher] : matching) {
    watcher.callback(message, [this, id = id](bool sent) {
      if (sent) return;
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
