#include "Common/Server/WebSocket/WebSocketSessionTask.h"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>

#include "Common/Server/Http/ClientTlsContext.h"
#include "Common/Server/Http/SessionConfiguration.h"
#include "Common/Server/WebSocket/WebSocketFailure.h"

namespace vx {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Step = WebSocketFailure::Step;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

std::atomic<std::size_t> liveConnections{0};

// Making the connection may take as long as a request of the REST client's session.
std::chrono::steady_clock::duration connectTimeout() {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(SessionConfiguration{}.requestTimeoutSeconds));
}

template <class Layer>
class BeastSessionTask final : public WebSocketSessionTask,
                               public std::enable_shared_from_this<BeastSessionTask<Layer>> {
 public:
  static constexpr bool secure = std::is_same_v<Layer, TlsStream>;

  BeastSessionTask(WebSocketURL url, CallbackQueue callbackQueue,
                   std::weak_ptr<WebSocketSessionDelegate> delegate)
      : url_(std::move(url)),
        delegate_(std::move(delegate)),
        strand_(std::move(callbackQueue)),
        resolver_(strand_) {
    ++liveConnections;
    if constexpr (secure) {
      tls_ = ClientTlsContext::shared(tlsSetUpError_);
      stream_.emplace(strand_, *tls_);
    } else {
      stream_.emplace(strand_);
    }
  }

  ~BeastSessionTask() override {
    // The stream and the context go first: counted out only once they are gone.
    stream_.reset();
    tls_.reset();
    --liveConnections;
  }

  void resume() override {
    asio::co_spawn(strand_, connect(this->shared_from_this()), asio::detached);
  }

  void receive() override {
    asio::post(strand_, [self = this->shared_from_this()] { self->armRead(); });
  }

  void send(std::string text) override {
    asio::post(strand_, [self = this->shared_from_this(), text = std::move(text)]() mutable {
      self->queueText(std::move(text));
    });
  }

  void cancel(std::uint16_t code, std::string reason) override {
    asio::post(strand_, [self = this->shared_from_this(), code, reason = std::move(reason)] {
      self->stop(code, reason);
    });
  }

 private:
  using Self = std::shared_ptr<BeastSessionTask>;

  // Queues one report behind the handler that made it; the strand keeps their order.
  template <class Report>
  void report(Report reportTo) {
    asio::post(strand_, [delegate = delegate_, self = this->shared_from_this(),
                         reportTo = std::move(reportTo)] {
      if (auto target = delegate.lock()) reportTo(*target, self);
    });
  }

  static asio::awaitable<void> connect(Self self) { co_await self->connectSteps(); }

  asio::awaitable<void> connectSteps() {
    boost::system::error_code error;
    if (!url_.isSupported()) co_return fail(Step::unsupportedURL, error);
    if (tlsSetUpError_) co_return fail(Step::tlsHandshake, tlsSetUpError_);
    auto redirect = asio::redirect_error(asio::use_awaitable, error);
    auto endpoints = co_await resolver_.async_resolve(url_.host, url_.port, redirect);
    if (error || stopped_) co_return fail(Step::resolve, error ? error : abortedError());
    auto& tcp = beast::get_lowest_layer(*stream_);
    tcp.expires_after(connectTimeout());
    co_await tcp.async_connect(endpoints, redirect);
    if (error || stopped_) co_return fail(Step::connect, error ? error : abortedError());
    if constexpr (secure) {
      SSL* ssl = stream_->next_layer().native_handle();
      if (!ClientTlsContext::expectHost(ssl, url_.host)) {
        co_return fail(Step::tlsHandshake, asio::error::invalid_argument);
      }
      co_await stream_->next_layer().async_handshake(asio::ssl::stream_base::client, redirect);
      if (error || stopped_) {
        co_return fail(Step::tlsHandshake, error ? error : abortedError(),
                       SSL_get_verify_result(ssl));
      }
    }
    tcp.expires_never();
    websocket::stream_base::timeout timeouts{connectTimeout(), websocket::stream_base::none(),
                                             false};
    stream_->set_option(timeouts);
    co_await stream_->async_handshake(url_.authority, url_.target, redirect);
    if (error || stopped_) co_return fail(Step::upgrade, error ? error : abortedError());
    open_ = true;
    report([](WebSocketSessionDelegate& delegate, const Self& task) { delegate.didOpen(task); });
    pumpReads();
    pumpWrites();
  }

  static boost::system::error_code abortedError() { return asio::error::operation_aborted; }

  // Every armed read and every waiting send end with the failure, and so does
  // every later one.
  void fail(Step step, const boost::system::error_code& error, long verifyResult = 0) {
    if (!failure_) failure_ = WebSocketFailure::make(step, error, verifyResult);
    for (; armedReads_ > 0; --armedReads_) reportReceived(*failure_);
    for (; !outgoing_.empty(); outgoing_.pop_front()) reportSent(failure_);
    open_ = false;
    boost::system::error_code ignored;
    beast::get_lowest_layer(*stream_).socket().close(ignored);
  }

  void reportReceived(WebSocketReceiveResult result) {
    report([result = std::move(result)](WebSocketSessionDelegate& delegate, const Self& task) {
      delegate.didReceive(task, result);
    });
  }

  void reportSent(std::optional<PlatformError> error) {
    report([error = std::move(error)](WebSocketSessionDelegate& delegate, const Self& task) {
      delegate.didSend(task, error);
    });
  }

  void armRead() {
    if (failure_) return reportReceived(*failure_);
    ++armedReads_;
    pumpReads();
  }

  void pumpReads() {
    if (!open_ || reading_ || armedReads_ == 0) return;
    reading_ = true;
    asio::co_spawn(strand_, readLoop(this->shared_from_this()), asio::detached);
  }

  static asio::awaitable<void> readLoop(Self self) { co_await self->readMessages(); }

  asio::awaitable<void> readMessages() {
    boost::system::error_code error;
    auto redirect = asio::redirect_error(asio::use_awaitable, error);
    while (armedReads_ > 0 && !failure_) {
      buffer_.clear();
      co_await stream_->async_read(buffer_, redirect);
      if (error) {
        if (error == websocket::error::closed) reportClosedByServer();
        fail(Step::read, error);
        break;
      }
      --armedReads_;
      auto bytes = buffer_.cdata();
      const char* begin = static_cast<const char*>(bytes.data());
      if (stream_->got_text()) {
        reportReceived(std::string(begin, bytes.size()));
      } else {
        reportReceived(std::vector<std::uint8_t>(begin, begin + bytes.size()));
      }
    }
    reading_ = false;
  }

  void reportClosedByServer() {
    const websocket::close_reason& reason = stream_->reason();
    std::uint16_t code = reason.code;
    std::string text(reason.reason.data(), reason.reason.size());
    report([code, text](WebSocketSessionDelegate& delegate, const Self& task) {
      delegate.didClose(task, code, text);
    });
  }

  void queueText(std::string text) {
    if (failure_) return reportSent(failure_);
    outgoing_.push_back(std::move(text));
    pumpWrites();
  }

  void pumpWrites() {
    if (!open_ || writing_ || outgoing_.empty()) return;
    writing_ = true;
    asio::co_spawn(strand_, writeLoop(this->shared_from_this()), asio::detached);
  }

  static asio::awaitable<void> writeLoop(Self self) { co_await self->writeMessages(); }

  asio::awaitable<void> writeMessages() {
    boost::system::error_code error;
    auto redirect = asio::redirect_error(asio::use_awaitable, error);
    while (!outgoing_.empty() && open_) {
      // Taken out of the queue first: a failure meanwhile no longer reports it.
      std::string text = std::move(outgoing_.front());
      outgoing_.pop_front();
      stream_->text(true);
      auto buffer = asio::buffer(text);
      co_await stream_->async_write(buffer, redirect);
      if (error) {
        reportSent(WebSocketFailure::make(Step::write, error));
      } else {
        reportSent(std::nullopt);
      }
    }
    writing_ = false;
  }

  void stop(std::uint16_t code, const std::string& reason) {
    if (stopped_) return;
    stopped_ = true;
    if (!open_) {
      // Still connecting: abandon the attempt; its step then fails as cancelled.
      resolver_.cancel();
      boost::system::error_code ignored;
      beast::get_lowest_layer(*stream_).socket().cancel(ignored);
      return;
    }
    asio::co_spawn(strand_, closeWith(this->shared_from_this(), code, reason), asio::detached);
  }

  static asio::awaitable<void> closeWith(Self self, std::uint16_t code, std::string reason) {
    co_await self->closeHandshake(code, std::move(reason));
  }

  asio::awaitable<void> closeHandshake(std::uint16_t code, std::string reason) {
    boost::system::error_code error;
    auto redirect = asio::redirect_error(asio::use_awaitable, error);
    websocket::close_reason closeReason(static_cast<websocket::close_code>(code), reason);
    co_await stream_->async_close(closeReason, redirect);
    fail(Step::read, error ? error : abortedError());
  }

  const WebSocketURL url_;
  const std::weak_ptr<WebSocketSessionDelegate> delegate_;
  // Everything below is touched on the strand only.
  CallbackQueue strand_;
  asio::ip::tcp::resolver resolver_;
  boost::system::error_code tlsSetUpError_;
  std::shared_ptr<asio::ssl::context> tls_;
  std::optional<websocket::stream<Layer>> stream_;
  beast::flat_buffer buffer_;
  int armedReads_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  bool open_ = false;
  bool stopped_ = false;
  std::optional<PlatformError> failure_;
  std::deque<std::string> outgoing_;
};

}  // namespace

std::size_t WebSocketSessionTask::liveCount() {
  return liveConnections.load();
}

std::shared_ptr<WebSocketSessionTask> WebSocketSessionTask::make(
    WebSocketURL url, CallbackQueue callbackQueue,
    std::weak_ptr<WebSocketSessionDelegate> delegate) {
  if (url.isSecure()) {
    return std::make_shared<BeastSessionTask<TlsStream>>(std::move(url), std::move(callbackQueue),
                                                         std::move(delegate));
  }
  return std::make_shared<BeastSessionTask<beast::tcp_stream>>(
      std::move(url), std::move(callbackQueue), std::move(delegate));
}

}  // namespace vx
