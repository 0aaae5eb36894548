#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

namespace vx {

// The server's authentication settings, readable without a login, from
// "/core/getauthenticationinfo".
struct AuthInfo {
  std::string profile;
  std::string displayname;
  std::string peerid;
  bool authenticated = false;
  bool forcepasswordchange = false;
  bool isguestauthenticated = false;
  std::string hash;
  std::string guesthash;
  std::string guesthashurl;
  bool isremote = false;
  std::int64_t reasoncode = 0;
  std::string OS;
  std::string authtype;
  bool enablesaml = false;
  std::string userlevel;
  std::string userauthtype;
  std::string samldomainsallowed;
  std::string userssotype;
  bool captchaenabled = false;
  std::string recaptchakey;
  std::string recaptchaurl;
  bool ssodirectonly = false;
  bool usercansetphonenumber = false;

  // The authenticationinfo/info element; none when the reply has none (also
  // when it was not XML).
  static std::optional<AuthInfo> fromReply(const pugi::xml_document& reply);
  bool operator==(const AuthInfo&) const = default;
};

}  // namespace vx
