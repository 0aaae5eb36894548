/*
 * Prepares a proxy host for the transport, with Asio's address parser deciding what counts as
 * IPv6.
 */
#include "Common/Server/Http/ProxySettings.h"

#include <boost/asio/ip/address_v6.hpp>

#include "Common/Server/Http/ProxyInfo.h"

namespace vx {

std::string ProxySettings::transportHost() const {
  return host.empty() ? ProxyInfo::placeholderHost : bracketedIfIPv6(host);
}

std::string bracketedIfIPv6(const std::string& host) {
  boost::system::error_code notAnAddress;
  boost::asio::ip::make_address_v6(host, notAnAddress);
  return notAnAddress ? host : "[" + host + "]";
}

}  // namespace vx
