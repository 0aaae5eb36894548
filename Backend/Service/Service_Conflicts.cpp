#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "Backend/Service/ConflictsHolder.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

double secondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string Service::renamedConflictPath(const std::string& oldPath, const std::string& newName) {
  // A folder's path may end in "/": its name is the part before that.
  std::string path = oldPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (slash == 0) parent = "/";
  if (parent.empty()) return newName;
  if (parent.back() != '/') parent += '/';
  return parent + (newName.starts_with('/') ? newName.substr(1) : newName);
}

boost::asio::awaitable<void> Service::addConflict(Domain domain, std::string filePath,
                                                  std::string originalPath) {
  auto insert = [id = domain.id(), filePath = std::move(filePath),
                 originalPath = std::move(originalPath),
                 timestamp = secondsSince1970()](platform::DomainModelContext& context) {
    const auto record = getDbDomain(id, context);
    context.insertConflict(
        platform::DbConflict{0, record.rowId, filePath, originalPath, timestamp});
    context.save();
    return true;
  };
  auto step = persistentContainer()->perform(std::move(insert));
  co_await std::move(step);
  ConflictsHolder::shared().notify(domain.id());
}

boost::asio::awaitable<ConflictEntries> Service::fetchConflicts(std::string domainId) {
  auto fetch = [domainId = std::move(domainId)](platform::DomainModelContext& context) {
    const auto record = getDbDomain(domainId, context);
    ConflictEntries entries;
    for (const auto& conflict : context.fetchConflicts(record.rowId)) {
      auto* entry = entries.add_conflicts();
      entry->set_id(conflict.rowId);
      entry->set_file_path(conflict.filePath);
      entry->set_timestamp(conflict.timestamp);
      entry->set_original_path(conflict.originalPath);
    }
    return entries;
  };
  auto step = persistentContainer()->perform(std::move(fetch));
  co_return co_await std::move(step);
}

boost::asio::awaitable<void> Service::dismissConflict(Domain domain, std::int64_t conflictId) {
  auto remove = [id = domain.id(), conflictId](platform::DomainModelContext& context) {
    const auto record = getDbDomain(id, context);
    for (const auto& conflict : context.fetchConflicts(record.rowId)) {
      if (conflict.rowId != conflictId) continue;
      context.deleteConflict(conflict.rowId);
      context.save();
      return true;
    }
    throw std::runtime_error("Conflict not found");
  };
  auto step = persistentContainer()->perform(std::move(remove));
  co_await std::move(step);
  ConflictsHolder::shared().notify(domain.id());
}

boost::asio::awaitable<bool> Service::removeConflicts(Domain domain, std::string filePath) {
  auto remove = [id = domain.id(),
                 filePath = std::move(filePath)](platform::DomainModelContext& context) {
    const auto record = getDbDomain(id, context);
    const auto matches = context.fetchConflicts(record.rowId, filePath);
    for (const auto& conflict : matches) context.deleteConflict(conflict.rowId);
    if (!matches.empty()) context.save();
    return !matches.empty();
  };
  auto step = persistentContainer()->perform(std::move(remove));
  co_return co_await std::move(step);
}

boost::asio::awaitable<bool> Service::renameConflicts(Domain domain, std::string from,
                                                      std::string to) {
  auto rename = [id = domain.id(), from = std::move(from),
                 to = std::move(to)](platform::DomainModelContext& context) {
    const auto record = getDbDomain(id, context);
    const auto matches = context.fetchConflicts(record.rowId, from);
    for (const auto& conflict : matches) context.setConflictFilePath(conflict.rowId, to);
    if (!matches.empty()) context.save();
    return !matches.empty();
  };
  auto step = persistentContainer()->perform(std::move(rename));
  co_return co_await std::move(step);
}

boost::asio::awaitable<void> Service::trackConflictFromActivity(Domain domain,
                                                                RpcActivity activity) {
  if (activity.pos() != RpcActivity::END || activity.result() != RpcActivity::OK) co_return;
  const std::string& path1 = activity.relpath1();
  const std::string& path2 = activity.relpath2();
  std::exception_ptr failure;
  bool changed = false;
  try {
    switch (static_cast<int>(activity.type())) {
      case RpcActivity::DELETED_ITEM:
        if (!path1.empty()) {
          auto remove = removeConflicts(domain, path1);
          changed = co_await std::move(remove);
        }
        break;
      case RpcActivity::MOVE_ITEM:
        if (!path1.empty() && !path2.empty()) {
          auto move = renameConflicts(domain, path1, path2);
          changed = co_await std::move(move);
        }
        break;
      case RpcActivity::RENAME_ITEM:
        if (!path1.empty() && !path2.empty()) {
          auto rename = renameConflicts(domain, path1, renamedConflictPath(path1, path2));
          changed = co_await std::move(rename);
        }
        break;
      default:
        break;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logErrorWithError("Error tracking conflict from activity: ", failure);
    co_return;
  }
  if (changed) ConflictsHolder::shared().notify(domain.id());
}

}  // namespace vx
