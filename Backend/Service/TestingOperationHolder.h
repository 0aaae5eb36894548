#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/FileProviderTestingOperation.h"

namespace vx {

// The ids under which File Provider testing operations are offered to test
// clients, for the whole process. The same operation listed again keeps its
// id; an id leaves when its operation is collected for a run, and ids are
// never reused.
class TestingOperationHolder {
 public:
  struct OperationInfo {
    platform::FileProviderTestingOperation op;
  };

  static TestingOperationHolder& shared();

  // The operation's id: the one it holds, or the next one.
  std::int64_t registerOperation(const platform::FileProviderTestingOperation& operation);
  // Takes the operation out of the registry; none when the id is not held
  // (never handed out, already collected).
  std::optional<OperationInfo> take(std::int64_t id);

 private:
  std::mutex mutex_;
  std::int64_t currId_ = 0;
  std::map<std::int64_t, OperationInfo> idMap_;
  std::map<platform::FileProviderTestingOperation, std::int64_t> inProgress_;
};

}  // namespace vx
