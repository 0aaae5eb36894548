#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "stelvo_activities.pb.h"

namespace vx {

// The file transfers local clients report while they run them, by id, for
// the whole process. A transfer lives until it is removed; ids are never
// reused. Nothing of it is stored.
class TransfersHolder {
 public:
  struct TransferInfo {
    std::string domainId;
    // As the stream sends it: its id is the key, its del always false.
    RpcTransfer rpcTransfer;
    // Set by a cancel and never cleared; the client learns of it from its
    // next progress report.
    bool canceled = false;
  };
  using Transfers = std::map<std::int64_t, TransferInfo>;

  static TransfersHolder& shared();

  // Registers a new transfer of the domain with no progress yet; its id.
  std::int64_t add(const std::string& domainId, RpcTransfer transfer);
  void remove(std::int64_t id);
  // Replaces the four progress fields; whether the transfer was canceled.
  // Throws "Transfer not found by id <id>".
  bool updateProgress(std::int64_t id, std::int64_t completedUnitCount, std::int64_t totalUnitCount,
                      std::int64_t throughputBps, double estimatedTimeRemainingSeconds);
  // Throws "Transfer not found by id <id> when canceling".
  void cancel(std::int64_t id);

  // The records of the domain's live transfers, in one consistent view.
  std::vector<RpcTransfer> domainTransfers(const std::string& domainId) const;
  static std::vector<RpcTransfer> allTransfers(const Transfers& transfers);

 private:
  mutable std::mutex mutex_;
  std::int64_t nextId_ = 0;
  Transfers transfers_;
};

}  // namespace vx
