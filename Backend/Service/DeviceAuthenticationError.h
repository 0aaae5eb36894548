#pragma once

#include <exception>

namespace vx {

// A wait for the user's answer during a login gave up: the user did not
// answer in time. Its one case renders as its name, "timeout".
class DeviceAuthenticationError : public std::exception {
 public:
  enum class Case { timeout };

  static DeviceAuthenticationError timeout() { return DeviceAuthenticationError(Case::timeout); }

  Case errorCase() const { return case_; }
  const char* what() const noexcept override { return "timeout"; }

 private:
  explicit DeviceAuthenticationError(Case c) : case_(c) {}

  Case case_;
};

}  // namespace vx
