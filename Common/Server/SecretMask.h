#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vx {

// The passwords one request sent, which none of the lines or status messages
// about it may show, in whatever spelling they come back.
class SecretMask {
 public:
  // An absent or empty secret hides nothing.
  SecretMask& hiding(const std::optional<std::string>& secret);
  // `text` with every spelling of every secret replaced by SecretRedactor::mask.
  std::string masked(std::string text) const;

 private:
  std::vector<std::string> spellings_;
};

}  // namespace vx
