#pragma once

#include <curl/curl.h>

#include <string>

#include "Common/Server/Errors/PlatformError.h"

namespace vx {

// The transport error of a failed transfer: libcurl's result code mapped to its
// URL-loading code, with the socket's errno beneath it when there is one. A
// proxy that refused the tunnel (`proxyConnectStatus`, its CONNECT reply) is a
// proxy failure whatever the result code.
PlatformError platformErrorFromCurl(CURLcode code, long osErrno, const std::string& detail,
                                    long proxyConnectStatus = 0);

// The URL-loading code of a libcurl result (UrlErrorCode::unknown when none fits).
int urlErrorCodeForCurl(CURLcode code);

}  // namespace vx
