#pragma once

#include "stelvo.grpc.pb.h"

namespace vx {

// The backend's provider of the Stelvo service. Each area of methods overrides
// its generated callbacks in a StelvoServiceProvider_<Area>.cpp of its own; a
// method not overridden is answered by the generated base with status 12
// (unimplemented) and no message; retrying it on this backend cannot succeed.
class StelvoServiceProvider : public Stelvo::CallbackService {
 public:
  StelvoServiceProvider() = default;

  // Declared for the other processes but served by no backend: both always end
  // with status 12 and their own message.
  grpc::ServerUnaryReactor* DriverIsAvailable(grpc::CallbackServerContext* context,
                                              const EmptyParams* request,
                                              DriverIsAvailableResult* reply) override;
  grpc::ServerUnaryReactor* GetUserAgent(grpc::CallbackServerContext* context,
                                         const EmptyParams* request,
                                         GetUserAgentResult* reply) override;
};

}  // namespace vx
