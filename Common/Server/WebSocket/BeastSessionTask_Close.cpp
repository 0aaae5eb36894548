/*
 * Performs the WebSocket closing handshake and then ends the connection through fail(), even when
 * the close went well: with no error to pass on, abortedError() takes its place.
 */
#include "Common/Server/WebSocket/BeastSessionTask.h"

namespace vx::beast_session {

template <class Layer>
asio::awaitable<void> BeastSessionTask<Layer>::closeHandshake(std::uint16_t code,
                                                              std::string reason) {
  boost::system::error_code error;
  auto redirect = asio::redirect_error(asio::use_awaitable, error);
  // A close frame carries at most 125 bytes, two of them the code, which leaves 123 for the
  // reason.
  websocket::close_reason closeReason(static_cast<websocket::close_code>(code), reason);
  co_await stream_->async_close(closeReason, redirect);
  fail(Step::read, error ? error : abortedError());
}

// The template body is in a .cpp, so a further stream layer needs its own instantiation here.
template asio::awaitable<void> BeastSessionTask<TlsStream>::closeHandshake(std::uint16_t,
                                                                           std::string);
template asio::awaitable<void> BeastSessionTask<beast::tcp_stream>::closeHandshake(std::uint16_t,
                                                                                   std::string);

}  // namespace vx::beast_session
