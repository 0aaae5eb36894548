#include "Backend/Service/CompareVersionStrings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/Server/ReplyText.h"

namespace vx {
namespace {

std::vector<std::int64_t> versionNumbers(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    if (const auto number = replytext::parseSignedDecimal(text.substr(start, end - start))) {
      numbers.push_back(*number);
    }
    start = end + 1;
  }
  return numbers;
}

}  // namespace

int compareVersionStrings(std::string_view a, std::string_view b) {
  const auto first = versionNumbers(a);
  const auto second = versionNumbers(b);
  for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
    const std::int64_t x = i < first.size() ? first[i] : 0;
    const std::int64_t y = i < second.size() ? second[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace vx
