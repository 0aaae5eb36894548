#pragma once

#include <exception>
#include <string>

#include "stelvo_events.pb.h"

namespace vx {

// The failure of a server call. The retrying layers decide from the case alone:
// only RetryableError is retried (after a back-off) and SessionError makes them
// re-authenticate first; every other case goes to the caller at once.
class ServerError : public std::exception {
 public:
  using Method = SingleUiEvent::MethodsFor2FA;

  enum class Case {
    RetryableError,     // retry after the back-off
    NonRetryableError,  // give up
    ContinueCheckingError,
    OtherError,                 // give up: the reply was not the expected XML
    TwoFARequired,              // ask the user for the second factor
    TwoFASetupRequired,         // ask the user to set up the second factor
    NotSupportedServer,         // give up: upgrade the server
    InvalidUserNameOrPassword,  // ask the user for new credentials
    NetworkIssue,               // give up for now: the network is down
    ChecksumNotPresentOnServer,
    InsufficientQuota,
    MoveBetweenDifferentTypes,
    UploadFailedToNonExistentFolder,
    LockedByUser,
    GenericLoginError,  // give up; the code names the refusal
    NoRightsToDelete,
    NoRightsToMove,
    NoRightsToRename,
    NoRightsToUpload,
    InvalidPath,
    TwoFAInvalidCode,  // ask the user for the code again
    SessionError,      // re-authenticate, then repeat once
    FileDoesNotExistOnServer,
    RenameOrMoveDone,
    ConflictFilePresentOnServerWithDifferentData,
    MoveTargetExists,
    MoveTargetExistsWithDifferentType,
    DeviceCodeAuthTimeout,
    CannotCreateFolder,
    FolderAlreadyExists,
    SourceAndDestDoNotExist,
    ServerIsNotVaultrix,
    TwoFAChallengeFailure,
    UserBlockedByAdmin,
    GenericErrorFailedUploadFile,
  };

  static ServerError RetryableError(std::string desc);
  static ServerError NonRetryableError(std::string desc);
  static ServerError ContinueCheckingError(std::string desc);
  static ServerError OtherError(std::string desc);
  static ServerError TwoFARequired(std::string token, Method method, Method backupMethod);
  static ServerError TwoFASetupRequired(std::string token, Method method);
  static ServerError NotSupportedServer(std::string desc);
  static ServerError InvalidUserNameOrPassword(std::string desc);
  static ServerError NetworkIssue(std::string desc);
  static ServerError ChecksumNotPresentOnServer(std::string fileName);
  static ServerError InsufficientQuota(std::string desc);
  static ServerError MoveBetweenDifferentTypes(std::string desc);
  static ServerError UploadFailedToNonExistentFolder(std::string parentId);
  static ServerError LockedByUser(std::string user);
  static ServerError GenericLoginError(std::string code, std::string msg);
  static ServerError NoRightsToDelete(std::string desc);
  static ServerError NoRightsToMove(std::string desc);
  static ServerError NoRightsToRename(std::string desc);
  static ServerError NoRightsToUpload(std::string desc);
  static ServerError InvalidPath(std::string desc);
  static ServerError TwoFAInvalidCode(std::string desc);
  static ServerError SessionError();
  static ServerError FileDoesNotExistOnServer();
  static ServerError RenameOrMoveDone();
  static ServerError ConflictFilePresentOnServerWithDifferentData();
  static ServerError MoveTargetExists();
  static ServerError MoveTargetExistsWithDifferentType();
  static ServerError DeviceCodeAuthTimeout();
  static ServerError CannotCreateFolder();
  static ServerError FolderAlreadyExists();
  static ServerError SourceAndDestDoNotExist();
  static ServerError ServerIsNotVaultrix();
  static ServerError TwoFAChallengeFailure();
  static ServerError UserBlockedByAdmin();
  static ServerError GenericErrorFailedUploadFile();

  Case errorCase() const { return case_; }
  bool is(Case c) const { return case_ == c; }
  // Whether a captured failure is this kind of ServerError.
  static bool isCase(const std::exception_ptr& failure, Case c);
  // The text value of the cases that carry one: desc, fileName, parentId, user;
  // `code` and `token` for the login cases.
  const std::string& desc() const { return text_; }
  const std::string& token() const { return text_; }
  const std::string& code() const { return text_; }
  const std::string& msg() const { return second_; }
  Method method() const { return method_; }
  Method backupMethod() const { return backupMethod_; }

  // The user-facing description (also the log text).
  std::string errorDescription() const;
  const char* what() const noexcept override { return description_.c_str(); }
  // The case name and its labelled values, as the RPC handlers answer it.
  std::string plainRendering() const;

  static std::string caseName(Case c);
  // "sms", "duo", ...; "UNRECOGNIZED(n)" for a number outside the enum.
  static std::string methodName(Method method);

 private:
  ServerError(Case c, std::string text = {}, std::string second = {},
              Method method = SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED,
              Method backupMethod = SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED);

  Case case_;
  std::string text_;
  std::string second_;
  Method method_;
  Method backupMethod_;
  std::string description_;
};

}  // namespace vx
