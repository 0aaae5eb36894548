#include "Backend/Service/SystemStatusHolder.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

namespace vx {

namespace {

// Two Domain values are the same key exactly when their deterministic wire
// forms are equal: every field and the unknown fields count.
std::string keyOf(const Domain& domain) {
  std::string key;
  {
    google::protobuf::io::StringOutputStream stream(&key);
    google::protobuf::io::CodedOutputStream output(&stream);
    output.SetSerializationDeterministic(true);
    domain.SerializeToCodedStream(&output);
  }
  return key;
}

}  // namespace

SystemStatusHolder& SystemStatusHolder::shared() {
  static auto* holder = new SystemStatusHolder();
  return *holder;
}

void SystemStatusHolder::setSystemStatus(const Domain& domain, const VXSystemStatus& status) {
  std::string key = keyOf(domain);
  std::lock_guard lock(mutex_);
  systemStatus_[std::move(key)] = status;
  lastSystemStatus_ = status;
}

std::optional<VXSystemStatus> SystemStatusHolder::systemStatus(const Domain& domain) const {
  const std::string key = keyOf(domain);
  std::lock_guard lock(mutex_);
  auto found = systemStatus_.find(key);
  if (found == systemStatus_.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<VXSystemStatus> SystemStatusHolder::lastSystemStatus() const {
  std::lock_guard lock(mutex_);
  return lastSystemStatus_;
}

}  // namespace vx
