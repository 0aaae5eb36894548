#pragma once

#include <memory>

#include "Common/Server/Http/HttpSession.h"

namespace vx {

// The handle a callback form returns for its started request. Dropping it
// does not cancel the request.
class CancellableTask {
 public:
  explicit CancellableTask(std::shared_ptr<RequestHandle> requestHandle)
      : requestHandle(std::move(requestHandle)) {}
  void cancel() {
    if (requestHandle) requestHandle->cancel();
  }

  std::shared_ptr<RequestHandle> requestHandle;
};

}  // namespace vx
