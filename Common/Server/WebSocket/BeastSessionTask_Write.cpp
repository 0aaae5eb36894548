/*
 * Sends the queued texts one after another, in queue order, while the connection is open. Each
 * text taken from the queue gets one reportSent(), with the failure or with none.
 */
#include "Common/Server/WebSocket/BeastSessionTask.h"

namespace vx::beast_session {

template <class Layer>
asio::awaitable<void> BeastSessionTask<Layer>::writeMessages() {
  boost::system::error_code error;
  auto redirect = asio::redirect_error(asio::use_awaitable, error);
  while (!outgoing_.empty() && open_) {
    // Taken out of the queue first: a failure meanwhile no longer reports it.
    std::string text = std::move(outgoing_.front());
    outgoing_.pop_front();
    stream_->text(true);
    // The buffer only points into text, which therefore has to stay alive and unchanged until the
    // write completes.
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

template asio::awaitable<void> BeastSessionTask<TlsStream>::writeMessages();
template asio::awaitable<void> BeastSessionTask<beast::tcp_stream>::writeMessages();

}  // namespace vx::beast_session
