/*
 * A plain holder of optional values, where an unset field stays distinct from an empty text or a
 * zero.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// The e-mail options of adding users to a share.
struct AddUsersToShareHttpParams {
  std::optional<std::string> sendEmail;
  std::optional<std::string> customSubject;
  std::optional<std::string> customMessage;
  // From here on the texts come in threes, subject, body and emails: first without a prefix, then
  // once for each of the three longer prefixes.
  std::optional<std::string> subject;
  std::optional<std::string> body;
  std::optional<std::string> emails;
  std::optional<std::string> addNewUsersToShareSubject;
  std::optional<std::string> addNewUsersToShareBody;
  std::optional<std::string> addNewUsersToShareEmails;
  std::optional<std::string> addUsersToShareLimitedSubject;
  std::optional<std::string> addUsersToShareLimitedBody;
  std::optional<std::string> addUsersToShareLimitedEmails;
  std::optional<std::string> addNewUsersToShareLimitedSubject;
  std::optional<std::string> addNewUsersToShareLimitedBody;
  std::optional<std::string> addNewUsersToShareLimitedEmails;
  // The only number among these fields.
  std::optional<std::int64_t> sendCopy;
};

}  // namespace vx
