#include "Common/Server/Http/ClientTlsContext.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "Common/Server/Http/HttpSession.h"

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

// "<8 hex digits>.<n>", the names under which a certificate folder is looked up.
bool isHashedName(std::string_view name) {
  const auto dot = name.find('.');
  if (dot != 8 || name.size() == 9) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (i < 8 ? !std::isxdigit(c) : i > 8 && !std::isdigit(c)) return false;
  }
  return true;
}

bool holdsHashedNames(const char* folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    if (isHashedName(entries->path().filename().native())) return true;
  }
  return false;
}

// The system's authorities, as OpenSSL's default locations name them (the
// SSL_CERT_FILE and SSL_CERT_DIR variables included). Where the system's
// folder holds them under their hashed names, a handshake loads only the ones
// it needs from there: parsing the whole bundle file into every context
// costs about a megabyte that an idle process would carry for nothing. The
// bundle is loaded when the folder holds none, or when SSL_CERT_FILE names one.
void trustSystemAuthorities(boost::asio::ssl::context& context, boost::system::error_code& error) {
  const char* folder = std::getenv(X509_get_default_cert_dir_env());
  if (folder == nullptr) folder = X509_get_default_cert_dir();
  const char* namedFile = std::getenv(X509_get_default_cert_file_env());
  if (namedFile != nullptr || !holdsHashedNames(folder)) {
    context.set_default_verify_paths(error);
    return;
  }
  context.add_verify_path(folder, error);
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
  if (!error) trustSystemAuthorities(context, error);
  if (!error && caFile) context.load_verify_file(*caFile, error);
  return context;
}

std::shared_ptr<boost::asio::ssl::context> ClientTlsContext::shared(
    boost::system::error_code& error) {
  const auto caFile = HttpSession::additionalCertificateAuthorityFile();
  auto& cache = sharedContext();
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
  X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace vx
