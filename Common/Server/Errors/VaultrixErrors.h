#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Common/Server/Errors/VaultrixErrorEntry.h"

namespace vx {

// The catalogue of the server's coded failures, in declaration order (every
// lookup walks it in that order). Built once, on first use, then read-only.
class VaultrixErrors {
 public:
  using NamedEntry = std::pair<std::string, VaultrixErrorEntry>;

  static const VaultrixErrors& catalogue();

  // The code found in a message ("CLVX-01415-00103"), or the empty text.
  static std::string getErrorFromMessage(const std::string& message);
  // True when any entry with that exact code is flagged retryable.
  static bool isRetryable(const std::string& errorCode);
  // The description of the first entry with that code, or the empty text.
  static std::string description(const std::string& errorCode);

  const std::vector<NamedEntry>& entries() const { return entries_; }
  // The entry of that name; throws std::out_of_range for a name it has not.
  const VaultrixErrorEntry& entry(const std::string& name) const;

 private:
  std::vector<NamedEntry> entries_;

 public:
  // The entries the reply handlers test by name.
  const VaultrixErrorEntry& CANNOT_UPLOAD_TO_NON_EXISTENT_FOLDER;
  const VaultrixErrorEntry& CANNOT_UPLOAD_INSUFFICIENT_QUOTA;
  const VaultrixErrorEntry& CANNOT_LOGIN;
  const VaultrixErrorEntry& INCORRECT_USERNAME_OR_PASSWORD;
  const VaultrixErrorEntry& PRECONDITION_CHECK_FAILED;
  const VaultrixErrorEntry& CANNOT_UPLOAD_FILE;
  const VaultrixErrorEntry& FILE_CANNOT_BE_OVERWRITTEN;

 private:
  VaultrixErrors();
  static std::vector<NamedEntry> allEntries();
};

}  // namespace vx
