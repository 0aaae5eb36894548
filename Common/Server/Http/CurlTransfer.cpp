/*
 * Sets up one HTTP request on a pooled libcurl handle and turns its outcome into one call of the
 * completion. The constructor takes the handle, attaches the session's connection cache and sets
 * the request's options; while the transfer runs, libcurl calls back with header lines and body
 * pieces and asks for upload data. The callbacks note why they stopped a transfer, because
 * libcurl's result code alone does not tell, and finish() reads those notes to choose the error. A
 * transfer ends through finish() or fail(), unless prepareRetryOnNewConnection() readies it to go
 * out again. Each callback also moves the idle deadline.
 */
#include "Common/Server/Http/CurlTransfer.h"

#include <strings.h>

#include <cstring>

#include "Common/Server/Errors/CurlErrorTable.h"
#include "Common/Server/Http/CurlHandlePool.h"
#include "Common/Server/Http/CurlShare.h"
#include "Common/Server/Http/CurlTrust.h"
#include "Common/Server/Http/DownloadFile.h"

namespace vx {
namespace {

// Strips line ends and trailing spaces only, so "Name: a \r\n" becomes "Name: a" and the blank
// line that ends a header block becomes empty. Blanks before the value are left to onHeader().
std::string trimLine(const char* data, std::size_t length) {
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

// `request` is moved into request_ first, and bodyBound_ is then read from request_; this relies
// on request_ being declared before bodyBound_ in the class. `share` must not be null, as setUp()
// and the destructor use it unchecked.
CurlTransfer::CurlTransfer(HttpRequest request, const SessionConfiguration& configuration,
                           std::shared_ptr<CurlShare> share, HttpCompletion completion)
    : easy_(CurlHandlePool::shared().take(&CurlTransfer::prepareHandle)),
      request_(std::move(request)),
      cookies_(configuration.cookieStorage),
      share_(std::move(share)),
      completion_(std::move(completion)),
      bodyBound_(request_.downloadFolder ? request_.maxDownloadBytes
                                         : std::optional(configuration.maxReplyBodyBytes)),
      idleTimeout_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(configuration.requestTimeoutSeconds))) {
  // Starts the idle time now; without it idleDeadline() would count from the clock's epoch.
  touch();
  setUp(configuration);
  if (request_.downloadFolder) {
    download_ = std::make_unique<DownloadFile>(*request_.downloadFolder);
  }
  // Refuses an announced length before any of the body arrives; 0 is no bound.
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(bodyBound_.value_or(0)));
}

CurlTransfer::~CurlTransfer() {
  // The cache has to let go of the handle before the pool gets it back, since the pool may lend it
  // to another session's request.
  share_->detach(easy_);
  // Freeing the parts unbinds them from the handle, which another request may
  // take as soon as it is given back.
  curl_mime_free(mime_);
  CurlHandlePool::shared().give(easy_);
  // libcurl does not copy a header list, so it has to live as long as the transfer and is freed
  // only here.
  curl_slist_free_all(headerList_);
}

void CurlTransfer::prepareHandle(CURL* handle) {
  // Keeps libcurl from using signals for its time-outs, which do not suit a process with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "https");
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl require that the certificate names the host asked for.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
}

// Every option that some request sets is set here for each request, to its
// default where this one needs none: the handle still holds the last
// request's options.
void CurlTransfer::setUp(const SessionConfiguration& configuration) {
  curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
  share_->attach(easy_);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  // Undoes the 1 that prepareRetryOnNewConnection() may have left on this handle; otherwise later
  // requests would not reuse kept-alive connections.
  curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 0L);
  // A redirect never leaves TLS once the request started on it.
  bool plain = strncasecmp(request_.url.c_str(), "http://", 7) == 0;
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, plain ? "http,https" : "https");
  CurlTrust::current().applyTo(easy_);
  long timeoutMs = static_cast<long>(configuration.requestTimeoutSeconds * 1000);
  // libcurl reads 0 as its own default connect limit, not as no time at all, so the value is kept
  // at 1 or more: 60 s gives 60000, while 0.0004 s is cut to 0 and raised to 1.
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, timeoutMs));
  const ProxySettings* proxy = configuration.proxy ? &*configuration.proxy : nullptr;
  // No proxy setting: none at all, or libcurl's reading of the environment.
  const std::string host = proxy != nullptr ? proxy->transportHost() : std::string();
  // libcurl copies string options, so `host` may end with this function.
  curl_easy_setopt(easy_, CURLOPT_PROXY,
                   proxy != nullptr                     ? host.c_str()
                   : configuration.usesEnvironmentProxy ? nullptr
                                                        : "");
  // 0 names no port and clears one that an earlier request set on the handle.
  curl_easy_setopt(easy_, CURLOPT_PROXYPORT,
                   proxy != nullptr && proxy->port > 0 ? static_cast<long>(proxy->port) : 0L);
  curl_easy_setopt(easy_, CURLOPT_NOPROXY, proxy != nullptr ? "" : nullptr);
  // The credentials go to the proxy only, never into a request to the server.
  const bool proxyLogin =
      proxy != nullptr && (!proxy->userName.empty() || !proxy->password.empty());
  curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxyLogin ? proxy->userName.c_str() : nullptr);
  curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxyLogin ? proxy->password.c_str() : nullptr);
  curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  for (const auto& [name, value] : configuration.additionalHeaders) {
    headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
  }
  for (const auto& [name, value] : request_.headers) {
    headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
  }
  if (cookies_) {
    std::string cookieHeader;
    // The callback has to run before getCookiesForTask() returns: it fills a local by reference,
    // and the next statement reads it.
    cookies_->getCookiesForTask([&](std::vector<HTTPCookie> cookies) {
      cookieHeader = HTTPCookie::requestHeaderValue(cookies);
    });
    // As a header line, libcurl keeps it from a redirect to another host.
    if (!cookieHeader.empty()) {
      headerList_ = curl_slist_append(headerList_, ("Cookie: " + cookieHeader).c_str());
    }
  }
  // A name with nothing after the colon removes that header. libcurl would otherwise announce
  // larger bodies with "Expect: 100-continue" and hold them back for a while, waiting for the
  // server's interim reply.
  headerList_ = curl_slist_append(headerList_, "Expect:");
  // Comes before the list is handed over, because an empty POST adds one more line to it.
  setUpBody();
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

// Picks one of three forms: a GET, a multipart upload, or a POST with a form body or an empty one.
// Each sets the request method anew, as the reused handle may still hold the last request's.
void CurlTransfer::setUpBody() {
  if (request_.method == HttpMethod::get) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    return;
  }
  if (request_.multipart) {
    mime_ = curl_mime_init(easy_);
    curl_mimepart* part = curl_mime_addpart(mime_);
    const MultipartPart& upload = *request_.multipart;
    curl_mime_name(part, upload.name.c_str());
    curl_mime_filename(part, upload.fileName.c_str());
    if (upload.mimeType) curl_mime_type(part, upload.mimeType->c_str());
    // Only the length is given up front; the bytes are pulled through onUploadRead() while
    // sending. No seek function is passed, so libcurl cannot rewind the part to send it a second
    // time.
    curl_mime_data_cb(part, static_cast<curl_off_t>(upload.source.length),
                      &CurlTransfer::onUploadRead, nullptr, nullptr, this);
    // The handle only refers to the parts, so mime_ stays owned here until the destructor.
    curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
    return;
  }
  const std::string& body = request_.formBody ? *request_.formBody : std::string();
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  // The size has to be set before COPYPOSTFIELDS, which copies that many bytes; with it, a zero
  // byte in the body does not cut it short.
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, body.c_str());
  // Without a form there is no body to describe, so the form content type that libcurl adds to a
  // POST by itself is taken out.
  if (!request_.formBody) headerList_ = curl_slist_append(headerList_, "Content-Type:");
}

// libcurl passes one whole header line at a time and ends the transfer if the returned count
// differs from what it passed, so lines that are skipped still return their full length.
std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->touch();
  std::size_t length = size * count;
  std::string line = trimLine(data, length);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new reply begins (a redirect hop or an interim reply).
    transfer->response_.headers.clear();
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string::npos) return length;
  std::string name = line.substr(0, colon);
  std::string value = line.substr(colon + 1);
  // A value of blanks only makes the search return npos, and the erase then empties it.
  value.erase(0, value.find_first_not_of(" \t"));
  if (transfer->cookies_ && strcasecmp(name.c_str(), "Set-Cookie") == 0) {
    // Cookies are stored as their line arrives, so those set by a redirect hop outlast the
    // clearing of its headers. The current URL is that of the hop, which gives the cookie its
    // default domain and path.
    if (auto cookie = HTTPCookie::fromSetCookie(value, transfer->currentURL())) {
      transfer->cookies_->setCookie(*cookie);
    }
  }
  // Repeated names stay separate entries, in the order received.
  transfer->response_.headers.emplace_back(std::move(name), std::move(value));
  return length;
}

// Gets the body piece by piece, already decoded by libcurl. Returning less than the piece's length
// makes libcurl end the transfer with a write error; finish() then tells a bound from a file
// failure.
std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->touch();
  const std::size_t length = size * count;
  std::string& body = transfer->response_.body;
  const std::size_t held = transfer->download_ ? transfer->downloadedBytes_ : body.size();
  // The bytes held never exceed the bound, since each piece passes this test before it is added,
  // so the subtraction cannot wrap. With a bound of 10 and 8 held, a piece of 2 fits and one of 3
  // ends the transfer.
  if (transfer->bodyBound_ && length > *transfer->bodyBound_ - held) {
    transfer->replyTooLarge_ = true;
    return 0;
  }
  if (transfer->download_) {
    transfer->downloadedBytes_ += length;
    return transfer->download_->write(data, length) ? length : 0;
  }
  body.append(data, length);
  return length;
}

std::size_t CurlTransfer::onUploadRead(char* buffer, std::size_t size, std::size_t count,
                                       void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->touch();
  // The source cannot be read again from its start.
  transfer->uploadRead_ = true;
  // An exception must not pass through libcurl's C code, so its text is kept for finish() and the
  // transfer is aborted instead.
  try {
    return transfer->request_.multipart->source.read(buffer, size * count);
  } catch (const std::exception& e) {
    transfer->readError_ = e.what();
    return CURL_READFUNC_ABORT;
  }
}

// After a redirect this is the URL last asked for. libcurl owns the returned characters, so they
// are copied into the result.
std::string CurlTransfer::currentURL() const {
  char* url = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
  return url ? url : request_.url;
}

// A limit on silence, not on the whole transfer: with 60 s allowed and the last data at second 10
// the deadline is second 70, and each callback moves it on.
std::chrono::steady_clock::time_point CurlTransfer::idleDeadline() const {
  return lastActivity_ + idleTimeout_;
}

void CurlTransfer::finish(CURLcode code) {
  // CURLE_OK means that a reply arrived whole, whatever its status; a 404 also completes as a
  // response here.
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.statusCode = status;
    response_.url = currentURL();
    if (download_) {
      response_.bodyFile = download_->handOver();
      // An empty path means that closing the file failed, so the bytes may not all be stored and
      // the request is reported as a write error.
      if (response_.bodyFile->empty()) {
        complete(HttpError::transport(
            platformErrorFromCurl(CURLE_WRITE_ERROR, 0, download_->failure()), currentURL()));
        return;
      }
    }
    complete(std::move(response_));
    return;
  }
  long osErrno = 0;
  curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
  // A source that failed aborts the transfer; that is no cancellation.
  bool sourceFailed = !readError_.empty();
  bool fileFailed = download_ && !download_->failure().empty();
  bool tooLarge = replyTooLarge_ || code == CURLE_FILESIZE_EXCEEDED;
  // The causes noted by the callbacks go before libcurl's own text, and `cause` below follows the
  // same order so that code and text agree. An upload whose source threw thus reports
  // CURLE_READ_ERROR with the exception's text, not an abort by callback.
  std::string detail =
      sourceFailed ? readError_
      : fileFailed ? download_->failure()
      : tooLarge   ? "the reply is larger than " + std::to_string(bodyBound_.value_or(0)) + " bytes"
                   : std::string(errorBuffer_);
  CURLcode cause = sourceFailed ? CURLE_READ_ERROR
                   : fileFailed ? CURLE_WRITE_ERROR
                   : tooLarge   ? CURLE_FILESIZE_EXCEEDED
                                : code;
  // Has to follow the reading of failure() above, as it destroys download_.
  discardDownload();
  long proxyStatus = 0;
  curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
  complete(HttpError::transport(platformErrorFromCurl(cause, osErrno, detail, proxyStatus),
                                currentURL()));
}

// Retries at most once, and never after upload data was read. A CURLE_GOT_NOTHING with 0 header
// bytes and 0 new connections qualifies; the same code with 1 new connection does not.
bool CurlTransfer::prepareRetryOnNewConnection(CURLcode code) {
  if (retried_ || uploadRead_) return false;
  if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR && code != CURLE_GOT_NOTHING) {
    return false;
  }
  long headerBytes = 0;
  long newConnections = 0;
  curl_easy_getinfo(easy_, CURLINFO_HEADER_SIZE, &headerBytes);
  curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &newConnections);
  // libcurl already sends again on a few cached connections; when all it
  // tried were closed ones, a new connection is what the request needs. A
  // new connection that failed is the server's answer and stands.
  if (headerBytes != 0 || newConnections != 0) return false;
  retried_ = true;
  errorBuffer_[0] = '\0';
  response_ = HttpResponse();
  curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
  // The second attempt gets a full idle time of its own.
  touch();
  return true;
}

void CurlTransfer::fail(int urlErrorCode, const std::string& detail) {
  std::string text = urlErrorCode == UrlErrorCode::cancelled  ? "The request was cancelled"
                     : urlErrorCode == UrlErrorCode::timedOut ? "The request timed out"
                                                              : "The request failed";
  discardDownload();
  complete(HttpError::transport(PlatformError::urlLoading(urlErrorCode, text + " (" + detail + ")"),
                                currentURL()));
}

// The file's destructor removes it from disk, unless handOver() has already given it up.
void CurlTransfer::discardDownload() {
  download_.reset();
}

// The first outcome wins and later ones are dropped. The flag is set and the completion moved out
// before the call, so a completion that leads back here does not run twice.
void CurlTransfer::complete(HttpResult result) {
  if (completed_) return;
  completed_ = true;
  HttpCompletion completion = std::move(completion_);
  if (completion) completion(std::move(result));
}

}  // namespace vx
