#pragma once

#include <memory>

#include "Common/Server/HttpSession.h"

namespace vx {

// Holds the cancellation token of a sent request for a cancellation handler
// that keeps only a weak reference to the holder.
struct CancelHolder {
  std::shared_ptr<RequestHandle> cancelToken;

  // Cancels through a weak reference: nothing when the holder or its token is gone.
  static void cancel(const std::weak_ptr<CancelHolder>& holder) {
    if (auto strong = holder.lock(); strong && strong->cancelToken) strong->cancelToken->cancel();
  }
};

}  // namespace vx
