#pragma once

#include "stelvo_mac.grpc.pb.h"

namespace vx {

// The backend's provider of the StelvoMac service. Its handlers override the
// generated callbacks in files of their own; until a method is overridden the
// generated base answers it with status 12 (unimplemented).
class StelvoMacServiceProvider : public StelvoMac::CallbackService {
 public:
  StelvoMacServiceProvider() = default;
};

}  // namespace vx
