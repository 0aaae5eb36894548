#pragma once

#include <string>

namespace vx {

enum class HttpMethod { get, post };

inline std::string methodName(HttpMethod method) {
  return method == HttpMethod::get ? "GET" : "POST";
}

}  // namespace vx
