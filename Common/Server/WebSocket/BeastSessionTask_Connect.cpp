/*
 * Takes a connection from its URL to an open WebSocket: name lookup, TCP, the proxy's tunnel if
 * there is one, TLS for the secure layer, and the upgrade. The network steps share one error
 * variable, and the first that fails ends the coroutine through fail(), tagged with its step. Only
 * after the upgrade are the opening reported and the read and write pumps started.
 */
#include "Common/Server/WebSocket/BeastSessionTask.h"
#include "Common/Server/WebSocket/ProxyTunnel.h"

namespace vx::beast_session {

template <class Layer>
asio::awaitable<void> BeastSessionTask<Layer>::connectSteps() {
  boost::system::error_code error;
  if (!url_.isSupported()) co_return fail(Step::unsupportedURL, error);
  if (tlsSetUpError_) co_return fail(Step::tlsHandshake, tlsSetUpError_);
  // Through a proxy, the first connection goes to the proxy, which then opens
  // the tunnel to the server that the rest of the steps speak to.
  std::optional<ProxyAddress> proxyAddress;
  if (proxy_) {
    proxyAddress = ProxyAddress::of(*proxy_);
    if (!proxyAddress) co_return fail(Step::unsupportedURL, error);
  }
  const std::string& host = proxyAddress ? proxyAddress->host : url_.host;
  const std::string& port = proxyAddress ? proxyAddress->port : url_.port;
  auto redirect = asio::redirect_error(asio::use_awaitable, error);
  auto endpoints = co_await resolver_.async_resolve(host, port, redirect);
  // Other code can run while the coroutine is suspended, so stopped_ is tested again after each
  // await; a stop without an error of its own fails the step with abortedError().
  if (error || stopped_) co_return fail(Step::resolve, error ? error : abortedError());
  auto& tcp = beast::get_lowest_layer(*stream_);
  // This one deadline spans the TCP connect, the proxy's answer and the TLS handshake; it is not
  // restarted between them.
  tcp.expires_after(connectTimeout());
  co_await tcp.async_connect(endpoints, redirect);
  if (error || stopped_) co_return fail(Step::connect, error ? error : abortedError());
  if (proxy_) {
    error = co_await openProxyTunnel(tcp, *proxy_, url_);
    if (error || stopped_) co_return fail(Step::connect, error ? error : abortedError());
  }
  if constexpr (secure) {
    SSL* ssl = stream_->next_layer().native_handle();
    // The expected name is the URL's host even behind a proxy, and it has to be set before the
    // handshake that checks it.
    if (!ClientTlsContext::expectHost(ssl, url_.host)) {
      co_return fail(Step::tlsHandshake, asio::error::invalid_argument);
    }
    co_await stream_->next_layer().async_handshake(asio::ssl::stream_base::client, redirect);
    if (error || stopped_) {
      co_return fail(Step::tlsHandshake, error ? error : abortedError(),
                     SSL_get_verify_result(ssl));
    }
  }
  // The WebSocket stream keeps its own timeouts from here on; the TCP deadline, left armed, would
  // cut the open connection.
  tcp.expires_never();
  // The handshake is limited, but an idle connection never expires and no keep-alive pings are
  // sent.
  websocket::stream_base::timeout timeouts{connectTimeout(), websocket::stream_base::none(), false};
  stream_->set_option(timeouts);
  co_await stream_->async_handshake(url_.authority, url_.target, redirect);
  if (error || stopped_) co_return fail(Step::upgrade, error ? error : abortedError());
  // writeMessages() sends only while open_ is true, so the flag must be set before pumpWrites().
  open_ = true;
  report([](WebSocketSessionDelegate& delegate, const Self& task) { delegate.didOpen(task); });
  pumpReads();
  pumpWrites();
}

template asio::awaitable<void> BeastSessionTask<TlsStream>::connectSteps();
template asio::awaitable<void> BeastSessionTask<beast::tcp_stream>::connectSteps();

}  // namespace vx::beast_session
