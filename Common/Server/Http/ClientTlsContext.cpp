/*
 * Builds the TLS contexts that connections verify the server with, and ties one connection to the
 * host it must reach. shared() hands out a context kept only through a weak pointer, and loads a
 * new one through make() when that has expired or the CA file setting differs. The context checks
 * the certificate chain, while expectHost() adds the check of the name, so a connection needs both
 * before its handshake.
 */
#include "Common/Server/Http/ClientTlsContext.h"

#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <mutex>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/Http/SystemAuthorities.h"

namespace vx {

namespace {

// The context that the connections share, held as long as one of them holds it.
struct SharedContext {
  std::mutex mutex;
  std::optional<std::string> caFile;
  std::weak_ptr<boost::asio::ssl::context> context;
};

SharedContext& sharedContext() {
  // Never destroyed: a connection may still end while the process exits.
  static auto* shared = new SharedContext();
  return *shared;
}

}  // namespace

boost::asio::ssl::context ClientTlsContext::make(boost::system::error_code& error) {
  return make(HttpSession::additionalCertificateAuthorityFile(), error);
}

boost::asio::ssl::context ClientTlsContext::make(const std::optional<std::string>& caFile,
                                                 boost::system::error_code& error) {
  boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  context.set_verify_mode(boost::asio::ssl::verify_peer, error);
  // Each step runs only while `error` is clear, because a later step that succeeds would reset it
  // and hide the failure.
  if (!error) SystemAuthorities::fromEnvironment().trustIn(context, error);
  if (!error && caFile) context.load_verify_file(*caFile, error);
  return context;
}

std::shared_ptr<boost::asio::ssl::context> ClientTlsContext::shared(
    boost::system::error_code& error) {
  const auto caFile = HttpSession::additionalCertificateAuthorityFile();
  auto& cache = sharedContext();
  // Held while the authorities load, so that connections starting together wait for one context
  // instead of each loading its own.
  std::lock_guard lock(cache.mutex);
  if (auto existing = cache.context.lock(); existing && cache.caFile == caFile) return existing;
  auto made = std::make_shared<boost::asio::ssl::context>(make(caFile, error));
  if (!error) {
    cache.caFile = caFile;
    cache.context = made;
  }
  return made;
}

bool ClientTlsContext::expectHost(SSL* ssl, const std::string& host) {
  boost::system::error_code notAnAddress;
  boost::asio::ip::make_address(host, notAnAddress);
  X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl);
  if (!notAnAddress) return X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1;
  // An IP address has returned above without a server name, which carries DNS names only. For
  // names, the flag refuses "f*.example.com" but still accepts "*.example.com".
  X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace vx
