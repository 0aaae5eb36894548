#pragma once

#include <optional>

#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/Http/RequestParameters.h"

namespace vx {

// The parameters of a request and how they travel.
struct RequestTask {
  enum class Kind {
    plain,       // no body and no query
    parameters,  // the query of a GET, the form-encoded body of a POST
    upload,      // a one-part multipart body; the parameters go into the query
  };

  Kind kind = Kind::plain;
  RequestParameters parameters;
  std::optional<MultipartPart> part;
};

}  // namespace vx
