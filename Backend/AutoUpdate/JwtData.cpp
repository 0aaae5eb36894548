/*
 * Decodes the update feed's claims and renders them as one text for the log. Decoding stops at the
 * first bad claim, so callers get either a complete record or an exception.
 */
#include "Backend/AutoUpdate/JwtData.h"

#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include "Backend/AutoUpdate/JsonFields.h"
#include "Backend/AutoUpdate/NumericDate.h"

namespace vx {
namespace {

// Escapes quotes and line breaks, so a claim cannot break up the text it is put into.
std::string jsonQuoted(const std::string& text) {
  return nlohmann::json(text).dump();
}

}  // namespace

JwtData JwtData::fromJson(const nlohmann::json& claims) {
  JsonFields fields(claims, "JWT claims");
  JwtData data;
  data.iss = fields.text("iss");
  // ClaimDate's microseconds let a far-off time be held that the system clock's own type would
  // refuse.
  data.iat = fields.date<ClaimDate>("iat", unixEpoch);
  data.exp = fields.date<ClaimDate>("exp", unixEpoch);
  data.macOsFileURL = fields.text("macOsFileURL");
  // The empty test is needed because an empty text is itself a valid URL reference and would
  // parse.
  if (data.macOsFileURL.empty() || !boost::urls::parse_uri_reference(data.macOsFileURL)) {
    throw JsonFieldError("JWT claims: key \"macOsFileURL\" is no URL: " +
                         jsonQuoted(data.macOsFileURL));
  }
  data.gitVersion = fields.text("gitVersion");
  data.displayVersion = fields.text("displayVersion");
  data.macOsFileSHA256 = fields.text("macOsFileSHA256");
  data.supportedServerVersions = fields.optionalTexts("supportedServerVersions");
  return data;
}

std::string JwtData::description() const {
  // Keeps the two cases apart in the log: "nil" for an absent list, "[]" for an empty one.
  std::string versions = "nil";
  if (supportedServerVersions) {
    versions = "[";
    for (std::size_t i = 0; i < supportedServerVersions->size(); ++i) {
      versions += (i == 0 ? "" : ", ") + jsonQuoted((*supportedServerVersions)[i]);
    }
    versions += "]";
  }
  return "JwtData(iss: " + jsonQuoted(iss) + ", iat: " + iso8601Text(iat) +
         ", exp: " + iso8601Text(exp) + ", macOsFileURL: " + macOsFileURL +
         ", gitVersion: " + jsonQuoted(gitVersion) +
         ", displayVersion: " + jsonQuoted(displayVersion) +
         ", macOsFileSHA256: " + jsonQuoted(macOsFileSHA256) +
         ", supportedServerVersions: " + versions + ")";
}

}  // namespace vx
