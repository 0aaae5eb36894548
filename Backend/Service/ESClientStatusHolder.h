#pragma once

#include <mutex>

#include "stelvo_enums.pb.h"

namespace vx {

// The state of the ES client as it last reported it (UNKNOWN until then).
class ESClientStatusHolder {
 public:
  static ESClientStatusHolder& shared();

  ESClientStatusEnum status() const;
  void setStatus(ESClientStatusEnum status);

 private:
  mutable std::mutex mutex_;
  ESClientStatusEnum status_ = UNKNOWN;
};

}  // namespace vx
