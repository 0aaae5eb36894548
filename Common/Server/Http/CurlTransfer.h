#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Common/Server/Http/HttpRequest.h"
#include "Common/Server/Http/HttpResult.h"
#include "Common/Server/Http/SessionConfiguration.h"

namespace vx {

class CurlShare;
class DownloadFile;

// One request in flight on a transfer thread: the easy handle, what it sends
// and what it has received so far. Owned by that thread.
class CurlTransfer {
 public:
  CurlTransfer(HttpRequest request, const SessionConfiguration& configuration,
               std::shared_ptr<CurlShare> share, HttpCompletion completion);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* handle() const { return easy_; }
  // Completes the request from the transfer's own result code.
  void finish(CURLcode code);
  // True when the failure `code` came from a kept-alive connection that the
  // server had closed (no reply began, nothing of the upload was read) and
  // the transfer has not been sent again yet: it is then set to go out once
  // more on a new connection, and the caller adds it back.
  bool prepareRetryOnNewConnection(CURLcode code);
  // Completes the request with a failure of our own (cancel, idle time-out).
  void fail(int urlErrorCode, const std::string& detail);
  std::chrono::steady_clock::time_point idleDeadline() const;

 private:
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onUploadRead(char* buffer, std::size_t size, std::size_t count, void* self);
  // The options that every request sets alike, once for each new handle.
  static void prepareHandle(CURL* handle);
  void setUp(const SessionConfiguration& configuration);
  void setUpBody();
  void touch() { lastActivity_ = std::chrono::steady_clock::now(); }
  std::string currentURL() const;
  void complete(HttpResult result);
  // Removes a download's file before a failure is reported, so that whoever
  // sees the failure finds no file.
  void discardDownload();

  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  curl_mime* mime_ = nullptr;
  HttpRequest request_;
  std::shared_ptr<MemoryCookieStorage> cookies_;
  std::shared_ptr<CurlShare> share_;
  std::unique_ptr<DownloadFile> download_;
  HttpCompletion completion_;
  HttpResponse response_;
  std::string readError_;
  // The bound of a body kept in memory, or of a bounded download; none for a
  // download without one.
  std::optional<std::size_t> bodyBound_;
  std::size_t downloadedBytes_ = 0;
  // Set when the reply outgrew bodyBound_ and the transfer was ended.
  bool replyTooLarge_ = false;
  std::chrono::steady_clock::duration idleTimeout_;
  std::chrono::steady_clock::time_point lastActivity_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  bool completed_ = false;
  bool uploadRead_ = false;
  bool retried_ = false;
};

}  // namespace vx
