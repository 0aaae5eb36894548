#include "Backend/Service/DomainNameKey.h"

#include <algorithm>
#include <vector>

namespace vx {

std::optional<std::string> domainNameKey(const std::string& name) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = std::min(name.find('#', start), name.size());
    if (end > start) {
      pieces.push_back(name.substr(start, end - start));
    }
    start = end + 1;
  }
  if (pieces.size() < 2) {
    return std::nullopt;
  }
  return pieces[1];
}

}  // namespace vx
