/*
 * Tracks running transfers in an id-ordered map under one mutex. A transfer enters through add,
 * gets its figures from updateProgress and leaves through remove. Cancelling only sets a flag,
 * which updateProgress returns to its caller, so the entry stays until it is removed.
 */
#include "Backend/Service/TransfersHolder.h"

#include <stdexcept>
#include <utility>

namespace vx {

TransfersHolder& TransfersHolder::shared() {
  static auto* holder = new TransfersHolder();
  return *holder;
}

std::int64_t TransfersHolder::add(const std::string& domainId, RpcTransfer transfer) {
  std::lock_guard lock(mutex_);
  const std::int64_t id = nextId_++;
  // Overwrites whatever the caller put in these five fields; the total unit count is kept as
  // given.
  transfer.set_id(id);
  transfer.set_completedunitcount(0);
  transfer.set_throughputbps(0);
  transfer.set_estimatedtimeremainingseconds(0.0);
  transfer.set_del(false);
  transfers_[id] = TransferInfo{domainId, std::move(transfer), false};
  return id;
}

void TransfersHolder::remove(std::int64_t id) {
  std::lock_guard lock(mutex_);
  // An unknown id is ignored here, whereas updateProgress and cancel throw for it, so a second
  // remove has no effect.
  transfers_.erase(id);
}

bool TransfersHolder::updateProgress(std::int64_t id, std::int64_t completedUnitCount,
                                     std::int64_t totalUnitCount, std::int64_t throughputBps,
                                     double estimatedTimeRemainingSeconds) {
  std::lock_guard lock(mutex_);
  const auto entry = transfers_.find(id);
  if (entry == transfers_.end()) {
    throw std::runtime_error("Transfer not found by id " + std::to_string(id));
  }
  auto& record = entry->second.rpcTransfer;
  record.set_completedunitcount(completedUnitCount);
  record.set_totalunitcount(totalUnitCount);
  record.set_throughputbps(throughputBps);
  record.set_estimatedtimeremainingseconds(estimatedTimeRemainingSeconds);
  return entry->second.canceled;
}

void TransfersHolder::cancel(std::int64_t id) {
  std::lock_guard lock(mutex_);
  const auto entry = transfers_.find(id);
  if (entry == transfers_.end()) {
    throw std::runtime_error("Transfer not found by id " + std::to_string(id) + " when canceling");
  }
  entry->second.canceled = true;
}

std::vector<RpcTransfer> TransfersHolder::domainTransfers(const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  Transfers ofDomain;
  for (const auto& [id, info] : transfers_) {
    if (info.domainId == domainId) ofDomain.emplace(id, info);
  }
  // Called with the mutex held, which works because allTransfers takes no lock itself. The records
  // come out by ascending id, which is the order of registration.
  return allTransfers(ofDomain);
}

std::vector<RpcTransfer> TransfersHolder::allTransfers(const Transfers& transfers) {
  std::vector<RpcTransfer> records;
  records.reserve(transfers.size());
  for (const auto& [id, info] : transfers) records.push_back(info.rpcTransfer);
  return records;
}

}  // namespace vx
