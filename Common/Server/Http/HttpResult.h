#pragma once

#include <functional>
#include <variant>

#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/Http/HttpResponse.h"

namespace vx {

// The outcome of one request: the reply, or the failure of the HTTP layer.
using HttpResult = std::variant<HttpResponse, HttpError>;
using HttpCompletion = std::function<void(HttpResult)>;

}  // namespace vx
