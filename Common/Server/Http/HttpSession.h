#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/Http/HttpResult.h"
#include "Common/Server/Http/SessionConfiguration.h"

namespace vx {

class CurlMultiLoop;
class SessionLanes;

// The cancellable handle of one request that was handed to the transport.
// Dropping it does not cancel the request.
class RequestHandle {
 public:
  // The transfer `transferId` of the transfer thread `loop`; without a loop
  // the handle cancels nothing.
  RequestHandle(CurlMultiLoop* loop, std::uint64_t transferId)
      : loop_(loop), transferId_(transferId) {}
  virtual ~RequestHandle() = default;
  virtual void cancel();

 protected:
  RequestHandle() = default;

 private:
  CurlMultiLoop* loop_ = nullptr;
  std::uint64_t transferId_ = 0;
};

// One HTTP session: its configuration (headers, cookie storage, time-out,
// proxy) and its keep-alive connections, which close when the session and its
// last request are gone. TLS verification is always on; the trusted
// authorities are the system's plus an optional extra CA file.
class HttpSession {
 public:
  explicit HttpSession(SessionConfiguration configuration);

  const SessionConfiguration& configuration() const { return configuration_; }
  // Starts one request; the completion runs exactly once, on a transfer thread.
  std::shared_ptr<RequestHandle> start(HttpRequest request, HttpCompletion completion) const;

  // An extra certificate authority trusted beside the system's; read from
  // CORVEXA_EXTRA_CA_FILE at first use unless set here.
  static void setAdditionalCertificateAuthorityFile(std::optional<std::string> path);
  static std::optional<std::string> additionalCertificateAuthorityFile();

 private:
  SessionConfiguration configuration_;
  std::shared_ptr<SessionLanes> lanes_;
};

}  // namespace vx
