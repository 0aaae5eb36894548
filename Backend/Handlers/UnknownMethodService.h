#pragma once

#include <grpcpp/generic/async_generic_service.h>

namespace vx {

// Receives every call whose path names no method of a registered service
// (a wrong service, or a method name that differs in any character) and ends
// it with status 12 and "'<path>' is not implemented", the path in full.
class UnknownMethodService : public grpc::CallbackGenericService {
 public:
  UnknownMethodService() = default;

  grpc::ServerGenericBidiReactor* CreateReactor(
      grpc::GenericCallbackServerContext* context) override;
};

}  // namespace vx
