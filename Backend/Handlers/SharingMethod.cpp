#include "Backend/Handlers/SharingMethod.h"

#include "Backend/Handlers/HandlerError.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/PlainRendering.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

bool isServerMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CustomError& error) {
    return error.isServerMessage();
  } catch (...) {
  }
  return false;
}

}  // namespace

SharingMethod& SharingMethod::hiding(const std::optional<std::string>& secret) {
  secrets_.hiding(secret);
  return *this;
}

SharingMethod& SharingMethod::hidingServerMessage() {
  serverMessageIsSecret_ = true;
  return *this;
}

std::string SharingMethod::shown(std::string text) const {
  return SecretRedactor::redactText(secrets_.masked(std::move(text)));
}

std::exception_ptr SharingMethod::failed(const std::exception_ptr& failure) const {
  std::string description = errorDescription(failure);
  std::string rendering = plainRendering(failure);
  if (serverMessageIsSecret_ && isServerMessage(failure)) {
    description = SecretRedactor::mask;
    rendering = "message(" + quotedRendering(SecretRedactor::mask) + ")";
  }
  if (detail::logLevelPasses(LogLevel::error)) {
    detail::writeLog(LogLevel::error, prefix_ + shown(std::move(description)), function_, file_,
                     line_);
  }
  return std::make_exception_ptr(HandlerError(shown(std::move(rendering))));
}

}  // namespace vx
