#include "Common/Server/Errors/ServerError.h"

#include <array>

#include "Common/Server/Errors/PlainRendering.h"

namespace vx {
namespace {

constexpr std::array<const char*, 35> kCaseNames{
    "RetryableError",
    "NonRetryableError",
    "ContinueCheckingError",
    "OtherError",
    "TwoFARequired",
    "TwoFASetupRequired",
    "NotSupportedServer",
    "InvalidUserNameOrPassword",
    "NetworkIssue",
    "ChecksumNotPresentOnServer",
    "InsufficientQuota",
    "MoveBetweenDifferentTypes",
    "UploadFailedToNonExistentFolder",
    "LockedByUser",
    "GenericLoginError",
    "NoRightsToDelete",
    "NoRightsToMove",
    "NoRightsToRename",
    "NoRightsToUpload",
    "InvalidPath",
    "TwoFAInvalidCode",
    "SessionError",
    "FileDoesNotExistOnServer",
    "RenameOrMoveDone",
    "ConflictFilePresentOnServerWithDifferentData",
    "MoveTargetExists",
    "MoveTargetExistsWithDifferentType",
    "DeviceCodeAuthTimeout",
    "CannotCreateFolder",
    "FolderAlreadyExists",
    "SourceAndDestDoNotExist",
    "ServerIsNotVaultrix",
    "TwoFAChallengeFailure",
    "UserBlockedByAdmin",
    "GenericErrorFailedUploadFile",
};

using C = ServerError::Case;

std::string quoted(const std::string& text) {
  return quotedRendering(text);
}

std::string qualifiedMethod(ServerError::Method method) {
  return "Corvexa.SingleUiEvent.MethodsFor2FA." + ServerError::methodName(method);
}

}  // namespace

ServerError::ServerError(Case c, std::string text, std::string second, Method method,
                         Method backupMethod)
    : case_(c),
      text_(std::move(text)),
      second_(std::move(second)),
      method_(method),
      backupMethod_(backupMethod) {
  description_ = errorDescription();
}

ServerError ServerError::RetryableError(std::string desc) {
  return {C::RetryableError, desc};
}
ServerError ServerError::NonRetryableError(std::string desc) {
  return {C::NonRetryableError, desc};
}
ServerError ServerError::ContinueCheckingError(std::string desc) {
  return {C::ContinueCheckingError, desc};
}
ServerError ServerError::OtherError(std::string desc) {
  return {C::OtherError, desc};
}
ServerError ServerError::TwoFARequired(std::string token, Method method, Method backupMethod) {
  return {C::TwoFARequired, token, {}, method, backupMethod};
}
ServerError ServerError::TwoFASetupRequired(std::string token, Method method) {
  return {C::TwoFASetupRequired, token, {}, method};
}
ServerError ServerError::NotSupportedServer(std::string desc) {
  return {C::NotSupportedServer, desc};
}
ServerError ServerError::InvalidUserNameOrPassword(std::string desc) {
  return {C::InvalidUserNameOrPassword, desc};
}
ServerError ServerError::NetworkIssue(std::string desc) {
  return {C::NetworkIssue, desc};
}
ServerError ServerError::ChecksumNotPresentOnServer(std::string fileName) {
  return {C::ChecksumNotPresentOnServer, fileName};
}
ServerError ServerError::InsufficientQuota(std::string desc) {
  return {C::InsufficientQuota, desc};
}
ServerError ServerError::MoveBetweenDifferentTypes(std::string desc) {
  return {C::MoveBetweenDifferentTypes, desc};
}
ServerError ServerError::UploadFailedToNonExistentFolder(std::string parentId) {
  return {C::UploadFailedToNonExistentFolder, parentId};
}
ServerError ServerError::LockedByUser(std::string user) {
  return {C::LockedByUser, user};
}
ServerError ServerError::GenericLoginError(std::string code, std::string msg) {
  return {C::GenericLoginError, code, msg};
}
ServerError ServerError::NoRightsToDelete(std::string desc) {
  return {C::NoRightsToDelete, desc};
}
ServerError ServerError::NoRightsToMove(std::string desc) {
  return {C::NoRightsToMove, desc};
}
ServerError ServerError::NoRightsToRename(std::string desc) {
  return {C::NoRightsToRename, desc};
}
ServerError ServerError::NoRightsToUpload(std::string desc) {
  return {C::NoRightsToUpload, desc};
}
ServerError ServerError::InvalidPath(std::string desc) {
  return {C::InvalidPath, desc};
}
ServerError ServerError::TwoFAInvalidCode(std::string desc) {
  return {C::TwoFAInvalidCode, desc};
}
ServerError ServerError::SessionError() {
  return {C::SessionError};
}
ServerError ServerError::FileDoesNotExistOnServer() {
  return {C::FileDoesNotExistOnServer};
}
ServerError ServerError::RenameOrMoveDone() {
  return {C::RenameOrMoveDone};
}
ServerError ServerError::ConflictFilePresentOnServerWithDifferentData() {
  return {C::ConflictFilePresentOnServerWithDifferentData};
}
ServerError ServerError::MoveTargetExists() {
  return {C::MoveTargetExists};
}
ServerError ServerError::MoveTargetExistsWithDifferentType() {
  return {C::MoveTargetExistsWithDifferentType};
}
ServerError ServerError::DeviceCodeAuthTimeout() {
  return {C::DeviceCodeAuthTimeout};
}
ServerError ServerError::CannotCreateFolder() {
  return {C::CannotCreateFolder};
}
ServerError ServerError::FolderAlreadyExists() {
  return {C::FolderAlreadyExists};
}
ServerError ServerError::SourceAndDestDoNotExist() {
  return {C::SourceAndDestDoNotExist};
}
ServerError ServerError::ServerIsNotVaultrix() {
  return {C::ServerIsNotVaultrix};
}
ServerError ServerError::TwoFAChallengeFailure() {
  return {C::TwoFAChallengeFailure};
}
ServerError ServerError::UserBlockedByAdmin() {
  return {C::UserBlockedByAdmin};
}
ServerError ServerError::GenericErrorFailedUploadFile() {
  return {C::GenericErrorFailedUploadFile};
}

std::string ServerError::caseName(Case c) {
  return kCaseNames.at(static_cast<std::size_t>(c));
}

std::string ServerError::methodName(Method method) {
  switch (method) {
    case SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED:
      return "unspecified";
    case SingleUiEvent::METHODS_FOR_2FA_SMS:
      return "sms";
    case SingleUiEvent::METHODS_FOR_2FA_DUO:
      return "duo";
    case SingleUiEvent::METHODS_FOR_2FA_TOTP:
      return "totp";
    case SingleUiEvent::METHODS_FOR_2FA_EMAIL:
      return "email";
    default:
      return "UNRECOGNIZED(" + std::to_string(static_cast<int>(method)) + ")";
  }
}

std::string ServerError::errorDescription() const {
  switch (case_) {
    case C::TwoFARequired:
      return "2FA authentication is required with token " + text_ + ", method " +
             methodName(method_) + ", backup method " + methodName(backupMethod_) + ".";
    case C::TwoFASetupRequired:
      return "2FA authentication requires first time setup. Token is " + text_ + " and method is " +
             methodName(method_);
    case C::NotSupportedServer:
      return "The specified server is not supported by the client application : " + text_ +
             ". Please upgrade the server or contact VX support.";
    case C::InvalidUserNameOrPassword:
      return "Problem with login to the account: " + text_ + ".";
    case C::NetworkIssue:
      return "Problem with network: " + text_ + ".";
    case C::ChecksumNotPresentOnServer:
      return "SHA256 checksum not given by server for file: " + text_ + ".";
    case C::InsufficientQuota:
      return "Item cannot be uploaded due to insufficient user space quota on the VX Server. " +
             text_;
    case C::MoveBetweenDifferentTypes:
      return "Item cannot be moved between different storages - perform "
             "moveItemBetweenDifferentStorageTypes operation. " +
             text_;
    case C::UploadFailedToNonExistentFolder:
      return "The item cannot be uploaded to the non-existent folder.";
    case C::LockedByUser:
      return "The item is locked by user " + text_;
    case C::GenericLoginError:
      return "Login error (" + text_ + "): " + second_;
    case C::TwoFAInvalidCode:
      return "Invalid or expired 2FA code: " + text_;
    case C::SessionError:
      return "Session Timeout";
    case C::FileDoesNotExistOnServer:
      return "Failed getting record for file - file does not exist on server.";
    case C::RenameOrMoveDone:
      return "Rename or move has been completed on server.";
    case C::ConflictFilePresentOnServerWithDifferentData:
      return "Operation failed (upload/delete/rename/move) due to conflict - the file is already "
             "present on server with different version.";
    case C::MoveTargetExists:
      return "Target exists when renaming/moving.";
    case C::MoveTargetExistsWithDifferentType:
      return "Target exists when renaming/moving with different type.";
    case C::DeviceCodeAuthTimeout:
      return "Device code authentication timed out";
    case C::CannotCreateFolder:
      return "Cannot create folder.";
    case C::FolderAlreadyExists:
      return "Folder already exists.";
    case C::SourceAndDestDoNotExist:
      return "Source and destination do not exist during rename.";
    case C::ServerIsNotVaultrix:
      return "The specified server is not Vaultrix Server.";
    case C::TwoFAChallengeFailure:
      return "2FA Challenge Failure. Please contact administator.";
    case C::UserBlockedByAdmin:
      return "The login id of this device has been blocked by Administrator.";
    case C::GenericErrorFailedUploadFile:
      return "Failed: Upload.";
    default:
      // The cases whose description is their text.
      return text_;
  }
}

std::string ServerError::plainRendering() const {
  std::string name = caseName(case_);
  switch (case_) {
    case C::TwoFARequired:
      return name + "(token: " + quoted(text_) + ", method: " + qualifiedMethod(method_) +
             ", backupMethod: " + qualifiedMethod(backupMethod_) + ")";
    case C::TwoFASetupRequired:
      return name + "(token: " + quoted(text_) + ", method: " + qualifiedMethod(method_) + ")";
    case C::ChecksumNotPresentOnServer:
      return name + "(fileName: " + quoted(text_) + ")";
    case C::UploadFailedToNonExistentFolder:
      return name + "(parentId: " + quoted(text_) + ")";
    case C::LockedByUser:
      return name + "(user: " + quoted(text_) + ")";
    case C::GenericLoginError:
      return name + "(code: " + quoted(text_) + ", msg: " + quoted(second_) + ")";
    case C::SessionError:
    case C::FileDoesNotExistOnServer:
    case C::RenameOrMoveDone:
    case C::ConflictFilePresentOnServerWithDifferentData:
    case C::MoveTargetExists:
    case C::MoveTargetExistsWithDifferentType:
    case C::DeviceCodeAuthTimeout:
    case C::CannotCreateFolder:
    case C::FolderAlreadyExists:
    case C::SourceAndDestDoNotExist:
    case C::ServerIsNotVaultrix:
    case C::TwoFAChallengeFailure:
    case C::UserBlockedByAdmin:
    case C::GenericErrorFailedUploadFile:
      return name;
    default:
      return name + "(desc: " + quoted(text_) + ")";
  }
}

bool ServerError::isCase(const std::exception_ptr& failure, Case c) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    return error.is(c);
  } catch (...) {
    return false;
  }
}

}  // namespace vx
