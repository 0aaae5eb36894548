#pragma once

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
#include "Common/Server/Http/ProxySettings.h"
#include "Common/Server/Http/SessionConfiguration.h"
#include "Common/Server/WebSocket/WebSocketFailure.h"
#include "Common/Server/WebSocket/WebSocketSessionTask.h"

// The Beast connection behind WebSocketSessionTask, over TLS or plain TCP.
// Its four coroutines (connect, read, write, close) are defined and
// instantiated for both layers each in a file of its own
// (BeastSessionTask_Connect.cpp, ...), so that they compile side by side: in
// one file they were the slowest of the build.
namespace vx::beast_session {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Step = WebSocketFailure::Step;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The connections of both layers not yet destroyed.
std::atomic<std::size_t>& liveConnections();

// Making the connection may take as long as a request of the REST client's session.
inline std::chrono::steady_clock::duration connectTimeout() {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(SessionConfiguration{}.requestTimeoutSeconds));
}

template <class Layer>
class BeastSessionTask final : public WebSocketSessionTask,
                               public std::enable_shared_from_this<BeastSessionTask<Layer>> {
 public:
  static constexpr bool secure = std::is_same_v<Layer, TlsStream>;

  BeastSessionTask(WebSocketURL url, CallbackQueue callbackQueue,
                   std::weak_ptr<WebSocketSessionDelegate> delegate,
                   std::optional<ProxySettings> proxy)
      : url_(std::move(url)),
        proxy_(std::move(proxy)),
        delegate_(std::move(delegate)),
        strand_(std::move(callbackQueue)),
        resolver_(strand_) {
    ++liveConnections();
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
    --liveConnections();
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

  asio::awaitable<void> connectSteps();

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

  asio::awaitable<void> readMessages();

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

  asio::awaitable<void> writeMessages();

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

  asio::awaitable<void> closeHandshake(std::uint16_t code, std::string reason);

  const WebSocketURL url_;
  // The HTTP proxy that the connection goes through, when the domain has one.
  const std::optional<ProxySettings> proxy_;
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

}  // namespace vx::beast_session
