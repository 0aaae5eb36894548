#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A lock file that could not be opened and locked. Retrying makes sense only
// once the holder of the lock (another backend) has gone away.
class FileLockError : public std::runtime_error {
 public:
  enum class Case { OpenError };

  static FileLockError openError(int errorNumber);

  Case errorCase() const { return case_; }
  int errorNumber() const { return errorNumber_; }

 private:
  FileLockError(Case errorCase, int errorNumber, const std::string& description)
      : std::runtime_error(description), case_(errorCase), errorNumber_(errorNumber) {}

  Case case_;
  int errorNumber_;
};

}  // namespace vx
