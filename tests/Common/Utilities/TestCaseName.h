#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vx::test {

// The readable text of one case of a parameterised test as its name, so that a
// failure says which case failed: letters and digits stay, every run of other
// characters becomes one "_", and none leads or trails ("--test-mode true" gives
// test_mode_true). A text with no letter or digit gives "empty".
inline std::string testCaseName(std::string_view text) {
  std::string name;
  bool pendingSeparator = false;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      pendingSeparator = !name.empty();
      continue;
    }
    if (pendingSeparator) name += '_';
    pendingSeparator = false;
    name += c;
  }
  return name.empty() ? std::string("empty") : name;
}

// Names each case of a suite after its `name` member.
struct NameOfCase {
  template <class Info>
  std::string operator()(const Info& info) const {
    return testCaseName(info.param.name);
  }
};

// Names each case of a suite after its `label` member.
struct LabelOfCase {
  template <class Info>
  std::string operator()(const Info& info) const {
    return testCaseName(info.param.label);
  }
};

}  // namespace vx::test
