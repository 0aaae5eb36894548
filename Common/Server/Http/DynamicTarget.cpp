/*
 * Builds the URL and the request for one endpoint case. The kind of task and the method decide
 * where parameters go: into the query or into a form body.
 */
#include "Common/Server/Http/DynamicTarget.h"

namespace vx {

std::string DynamicTarget::appendingPathComponent(const std::string& baseURL,
                                                  const std::string& path) {
  std::string base = baseURL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::size_t start = path.find_first_not_of('/');
  return base + "/" + (start == std::string::npos ? std::string() : path.substr(start));
}

std::string DynamicTarget::url() const {
  std::string url = appendingPathComponent(baseURL, subTarget.path());
  const RequestTask& task = subTarget.task();
  // An upload's body is taken by its file part, so its parameters travel in the query, as a GET's
  // do; a POST's go into the form body in toRequest().
  bool queryCarriesParameters =
      task.kind == RequestTask::Kind::upload ||
      (task.kind == RequestTask::Kind::parameters && method() == HttpMethod::get);
  if (queryCarriesParameters && !task.parameters.empty()) {
    url += "?" + task.parameters.formEncoded();
  }
  return url;
}

HttpRequest DynamicTarget::toRequest() const {
  HttpRequest request;
  request.url = url();
  request.method = method();
  request.headers = subTarget.headers();
  request.validation = StatusValidation::successCodes;
  const RequestTask& task = subTarget.task();
  if (task.kind == RequestTask::Kind::upload) {
    request.multipart = task.part;
  } else if (task.kind == RequestTask::Kind::parameters && method() == HttpMethod::post) {
    request.formBody = task.parameters.formEncoded();
  }
  return request;
}

}  // namespace vx
