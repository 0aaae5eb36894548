#include "Common/Server/FeedbackTarget.h"

#include <cstdlib>
#include <string_view>

#include "Common/Server/Http/RequestParameters.h"

// Build settings of the feedback form.
#ifndef VX_FEEDBACK_BASE_URL
#define VX_FEEDBACK_BASE_URL "https://feedback.corvexa.com"
#endif
#ifndef VX_FEEDBACK_FORM_TOKEN
#define VX_FEEDBACK_FORM_TOKEN "5b3f9e20-7c41-4d8a-b6e2-19f0a7c3d854"
#endif

namespace vx {

FeedbackTarget FeedbackTarget::send(std::string email, std::string message, std::string version) {
  return FeedbackTarget{std::move(email), std::move(message), std::move(version)};
}

std::string FeedbackTarget::baseURL() {
  // Only another HTTPS origin may stand in for the build's host.
  const char* override = std::getenv("CORVEXA_FEEDBACK_BASE_URL");
  if (override != nullptr && std::string_view(override).starts_with("https://")) return override;
  return VX_FEEDBACK_BASE_URL;
}

std::string FeedbackTarget::path() {
  return std::string("/") + VX_FEEDBACK_FORM_TOKEN + "/feedback.php";
}

HttpRequest FeedbackTarget::toRequest() const {
  RequestParameters parameters;
  parameters.set("email", email);
  parameters.set("message", message);
  parameters.set("version", version);
  HttpRequest request;
  request.url = baseURL() + path();
  request.method = HttpMethod::post;
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.formBody = parameters.formEncoded();
  request.validation = StatusValidation::none;
  return request;
}

}  // namespace vx
