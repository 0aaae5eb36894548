#include "Backend/Service/ESClientStatusHolder.h"

namespace vx {

ESClientStatusHolder& ESClientStatusHolder::shared() {
  static auto* holder = new ESClientStatusHolder();
  return *holder;
}

ESClientStatusEnum ESClientStatusHolder::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void ESClientStatusHolder::setStatus(ESClientStatusEnum status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

}  // namespace vx
