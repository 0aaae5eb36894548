#include "Common/Server/Errors/RetryableStatusTable.h"

namespace vx {

const std::vector<std::pair<int, std::string>>& retryableStatusTable() {
  static const std::vector<std::pair<int, std::string>> table{
      {400, "BAD_REQUEST"},
      {429, "TOO_MANY_REQUESTS"},
      {500, "INTERNAL_SERVER_ERROR"},
      {503, "SERVICE_UNAVAILABLE"},
      {509, "BANDWIDTH_LIMIT_EXCEEDED"},
      {599, "NETWORK_CONNECT_TIMEOUT"},
  };
  return table;
}

bool isRetryableStatusCode(long status) {
  return retryableStatusName(status).has_value();
}

std::optional<std::string> retryableStatusName(long status) {
  for (const auto& [code, name] : retryableStatusTable()) {
    if (code == status) return name;
  }
  return std::nullopt;
}

std::string retryableStatusText(long status) {
  return std::to_string(status) + " " + retryableStatusName(status).value_or("");
}

}  // namespace vx
