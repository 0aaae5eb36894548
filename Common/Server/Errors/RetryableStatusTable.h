#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// The HTTP statuses after which a call is worth repeating, in table order.
const std::vector<std::pair<int, std::string>>& retryableStatusTable();
bool isRetryableStatusCode(long status);
// The name of the first row with that status ("SERVICE_UNAVAILABLE"), or none.
std::optional<std::string> retryableStatusName(long status);
// "503 SERVICE_UNAVAILABLE": the text of a retryable failure.
std::string retryableStatusText(long status);

}  // namespace vx
