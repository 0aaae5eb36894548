#pragma once

#include "Common/Server/Http/HttpResult.h"

namespace vx {

// Sees the outcome of every request of the providers it is installed in; it
// changes neither the request nor the result.
class HttpPlugin {
 public:
  virtual ~HttpPlugin() = default;
  // Runs on a transfer thread, on several of them at once for the requests of
  // a burst: only start work elsewhere.
  virtual void didReceive(const HttpResult& result) = 0;
};

}  // namespace vx
