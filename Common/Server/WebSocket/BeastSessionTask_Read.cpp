/*
 * Reads whole messages while reads are armed and reports each as text or bytes, according to its
 * frame type. A message uses up one armed read here; an error goes to fail() and ends the loop.
 */
#include "Common/Server/WebSocket/BeastSessionTask.h"

namespace vx::beast_session {

template <class Layer>
asio::awaitable<void> BeastSessionTask<Layer>::readMessages() {
  boost::system::error_code error;
  auto redirect = asio::redirect_error(asio::use_awaitable, error);
  while (armedReads_ > 0 && !failure_) {
    buffer_.clear();
    co_await stream_->async_read(buffer_, redirect);
    if (error) {
      // The server's close is reported ahead of the failure that the same error then causes.
      if (error == websocket::error::closed) reportClosedByServer();
      fail(Step::read, error);
      break;
    }
    --armedReads_;
    // The data is copied out for the report because the next round clears the buffer.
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

template asio::awaitable<void> BeastSessionTask<TlsStream>::readMessages();
template asio::awaitable<void> BeastSessionTask<beast::tcp_stream>::readMessages();

}  // namespace vx::beast_session
