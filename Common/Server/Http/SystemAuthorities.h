#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>
#include <string>

namespace vx {

// Where the system's certificate authorities are: OpenSSL's bundle file and
// hashed folder as the SSL_CERT_FILE and SSL_CERT_DIR variables name them,
// beside OpenSSL's built-in ones.
struct SystemAuthorities {
  std::string file;
  std::string folder;
  std::string builtInFile;
  std::string builtInFolder;

  static SystemAuthorities fromEnvironment();

  // Trusts them in `context`, as OpenSSL's default locations do. When both
  // locations are the system's own and the folder holds the authorities under
  // their hashed names, only the folder is named: a handshake then loads the
  // ones it needs, where the whole bundle would be parsed into the context at
  // once (about a megabyte that an idle process carries for nothing). Any
  // other file or folder is loaded as named.
  void trustIn(boost::asio::ssl::context& context, boost::system::error_code& error) const;

  // Both locations are the system's own and the folder holds the authorities
  // under their hashed names: naming the folder alone trusts what the file does.
  bool folderStandsForFile() const;
};

}  // namespace vx
