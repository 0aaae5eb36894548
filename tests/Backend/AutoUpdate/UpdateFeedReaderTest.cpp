/*
 * Signs claims with a fresh key and feeds the resulting tokens to a reader that knows only the
 * matching public key. The cases follow the order in which the reader checks a download: text and
 * three-part form first, then algorithm and signature, then the claims themselves. Failures are
 * compared by their exact text, which shows at which step a feed was refused. The last tests cover
 * the text form of the claims that were read.
 */
#include <gtest/gtest.h>

#include "Backend/AutoUpdate/NumericDate.h"
#include "Backend/AutoUpdate/UpdateFeedReader.h"
#include "tests/fixtures/UpdateFeedSigner.h"

namespace vx {
namespace {

using testing::UpdateFeedSigner;

// Baseline claims that the tests change one at a time. The outer braces become an object because
// each entry is a pair led by a string; the braces around the single version constraint make an
// array of one text.
nlohmann::json goodClaims() {
  return {{"iss", "Corvexa"},
          {"iat", 1700000000},
          {"exp", 1900000000.5},
          {"macOsFileURL", "https://updates.example/VXD/macos/Quorle-23.253.4.pkg"},
          {"gitVersion", "a1b2c3d"},
          {"displayVersion", "v23.253.4"},
          {"macOsFileSHA256", std::string(64, 'a')},
          {"supportedServerVersions", {">=23.1,<24"}}};
}

// The same values as goodClaims(), written out by hand so that the reader is not checked against
// itself. A change to one function needs the same change in the other.
JwtData goodData() {
  JwtData data;
  data.iss = "Corvexa";
  // The conversion yields an optional, empty for a number that no date can hold; these constants
  // are in range, so it may be dereferenced directly.
  data.iat = *dateFromSeconds<ClaimDate>(1700000000, unixEpoch);
  data.exp = *dateFromSeconds<ClaimDate>(1900000000.5, unixEpoch);
  data.macOsFileURL = "https://updates.example/VXD/macos/Quorle-23.253.4.pkg";
  data.gitVersion = "a1b2c3d";
  data.displayVersion = "v23.253.4";
  data.macOsFileSHA256 = std::string(64, 'a');
  data.supportedServerVersions = std::vector<std::string>{">=23.1,<24"};
  return data;
}

// The failure text of reading, or "read" when it succeeds.
std::string outcomeOf(const UpdateFeedReader& reader, const std::string& download) {
  try {
    reader.read(download);
    return "read";
  } catch (const std::exception& error) {
    return error.what();
  }
}

// Each test gets its own key pair, so a token signed in one test is of no use in another.
class UpdateFeedReaderTest : public ::testing::Test {
 protected:
  std::string claimsPart(const nlohmann::json& claims) const {
    return UpdateFeedSigner::base64url(claims.dump());
  }

  // Must stay declared before the reader: members are initialised in declaration order, and the
  // reader takes its key from the signer.
  UpdateFeedSigner signer;
  UpdateFeedReader reader{signer.publicKeyPem()};
};

// Whitespace around the token, Unicode spaces included, base64 fill and unknown claims must not
// change the result.
TEST_F(UpdateFeedReaderTest, TheSameClaimsReadFromEveryWellFormedFeed) {
  const std::string bare = signer.token(goodClaims());
  nlohmann::json extra = goodClaims();
  extra["sub"] = "desktop";
  nlohmann::json expired = goodClaims();
  // Only 1000 seconds after the epoch, long past, yet the feed still reads: the expiry is reported
  // and not enforced.
  expired["exp"] = 1000;
  JwtData expiredData = goodData();
  expiredData.exp = *dateFromSeconds<ClaimDate>(1000, unixEpoch);
  const struct {
    const char* name;
    std::string download;
    JwtData data;
  } cases[] = {
      {"bare", bare, goodData()},
      {"spaces, tabs and line breaks", " \t\r\n" + bare + "\r\n\t ", goodData()},
      {"no-break space and line separator", "\u00a0" + bare + "\u2028", goodData()},
      {"with fill", signer.token(UpdateFeedSigner::es256Header, goodClaims().dump(), true),
       goodData()},
      {"an extra claim", signer.token(extra), goodData()},
      {"an expiry in the past", signer.token(expired), expiredData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader.read(c.download), c.data);
  }
}

// An absent list and a null one both read as nullopt, while an empty array stays an empty list, so
// "no list given" and "a list of nothing" remain distinguishable.
TEST_F(UpdateFeedReaderTest, TheServerListIsAbsentNullOrAsGiven) {
  nlohmann::json claims = goodClaims();
  claims.erase("supportedServerVersions");
  EXPECT_EQ(reader.read(signer.token(claims)).supportedServerVersions, std::nullopt);
  claims["supportedServerVersions"] = nullptr;
  EXPECT_EQ(reader.read(signer.token(claims)).supportedServerVersions, std::nullopt);
  claims["supportedServerVersions"] = nlohmann::json::array();
  EXPECT_EQ(reader.read(signer.token(claims)).supportedServerVersions, std::vector<std::string>());
  // Two plain strings in braces make an array, not an object, since the elements are not pairs
  // themselves.
  claims["supportedServerVersions"] = {"<23.1", ">=24"};
  EXPECT_EQ(reader.read(signer.token(claims)).supportedServerVersions,
            (std::vector<std::string>{"<23.1", ">=24"}));
}

TEST_F(UpdateFeedReaderTest, MalformedFeedsFailBeforeTheSignature) {
  // Correctly signed, so the cases that append something to it fail for their form alone and not
  // for a wrong signature.
  const std::string token = signer.token(goodClaims());
  const std::string header = UpdateFeedSigner::base64url(UpdateFeedSigner::es256Header);
  // The image bytes carry an explicit length of 10 because they contain null characters, at which
  // a plain literal would end. The HTML page has no dot and therefore counts as one part. A space
  // inside the token is refused, unlike one around it, because only the ends are trimmed.
  const struct {
    const char* name;
    std::string download;
    std::string failure;
  } cases[] = {
      {"an image", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "Decoding JWT utf8 failed"},
      {"a lone continuation byte", token + "\x80", "Decoding JWT utf8 failed"},
      {"an HTML page", "<html><body><h1>404 Not Found</h1></body></html>",
       "Malformed JWT: 1 parts separated by \".\" instead of 3"},
      {"two parts", header + "." + claimsPart(goodClaims()),
       "Malformed JWT: 2 parts separated by \".\" instead of 3"},
      {"four parts", token + ".x", "Malformed JWT: 4 parts separated by \".\" instead of 3"},
      {"a header of bad base64", "e30*." + claimsPart(goodClaims()) + ".c2ln",
       "Malformed JWT: the header is no base64url text"},
      {"claims of bad base64", header + ".e30=x.c2ln",
       "Malformed JWT: the claims part is no base64url text"},
      {"a signature of bad base64", header + "." + claimsPart(goodClaims()) + ".c2ln\n!",
       "Malformed JWT: the signature is no base64url text"},
      {"a space inside", header + ". " + claimsPart(goodClaims()) + ".c2ln",
       "Malformed JWT: the claims part is no base64url text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcomeOf(reader, c.download), c.failure) << c.name;
  }
}

// Covers wrong keys, other algorithms and altered content. The header's algorithm is judged before
// the signature, so a refused algorithm is named even where the signature bytes would verify.
TEST_F(UpdateFeedReaderTest, OnlyAnES256SignatureOfThePinnedKeyIsAccepted) {
  const std::string claims = goodClaims().dump();
  const std::string claims64 = UpdateFeedSigner::base64url(claims);
  // A second signer generates its own key, so its tokens are well formed but do not verify with
  // the reader's key.
  UpdateFeedSigner otherKey;
  // Joins the usual claims to any header and any signature bytes, without signing anything.
  auto withHeader = [&](const std::string& headerJson, const std::string& signature) {
    return UpdateFeedSigner::base64url(headerJson) + "." + claims64 + "." +
           UpdateFeedSigner::base64url(signature);
  };
  // Signs the altered header with the right key, so that only the header's content can be the
  // reason for the refusal.
  auto signedWithHeader = [&](const std::string& headerJson) {
    const std::string input = UpdateFeedSigner::base64url(headerJson) + "." + claims64;
    return input + "." + UpdateFeedSigner::base64url(signer.signature(input));
  };
  // A verifier that let the header choose the algorithm would use the public key's text as the
  // HMAC secret, and anyone knowing that key could then sign. The case below builds exactly such a
  // token.
  const std::string hsInput = UpdateFeedSigner::base64url(R"({"alg":"HS256"})") + "." + claims64;
  const std::string token = signer.token(goodClaims());
  nlohmann::json changed = goodClaims();
  changed["macOsFileURL"] = "https://evil.example/x.pkg";
  const std::string otherClaims = UpdateFeedSigner::base64url(changed.dump());
  // Header and signature are cut from a valid token, so that replaced claims can be put between
  // them.
  const std::string header64 = token.substr(0, token.find('.'));
  const std::string signature64 = token.substr(token.rfind('.') + 1);
  // The JSON breaks off after a comma. Paired with a signature over other text, it must fail for
  // the signature, which proves that claims are not parsed until they are verified.
  const std::string malformedInput =
      header64 + "." + UpdateFeedSigner::base64url("{\"iss\": \"Corvexa\",");
  // An ES256 signature in a JWT is 64 bytes, two numbers of 32 bytes each, so the one of 63 bytes
  // cannot be valid.
  const struct {
    const char* name;
    std::string download;
    std::string failure;
  } cases[] = {
      {"another key", otherKey.token(goodClaims()), "JWT signature verification failed"},
      {"alg none", withHeader(R"({"alg":"none"})", ""),
       "JWT algorithm \"none\" refused: only ES256 is accepted"},
      {"HS256 keyed with the pinned PEM",
       hsInput + "." +
           UpdateFeedSigner::base64url(
               UpdateFeedSigner::hmacSha256(signer.publicKeyPem(), hsInput)),
       "JWT algorithm \"HS256\" refused: only ES256 is accepted"},
      {"an ES384 header", signedWithHeader(R"({"alg":"ES384"})"),
       "JWT algorithm \"ES384\" refused: only ES256 is accepted"},
      {"an RS256 header", signedWithHeader(R"({"alg":"RS256","typ":"JWT"})"),
       "JWT algorithm \"RS256\" refused: only ES256 is accepted"},
      {"a header without alg", signedWithHeader(R"({"typ":"JWT"})"),
       "JWT header: key \"alg\" is missing"},
      {"a header that is no object", signedWithHeader(R"(["ES256"])"),
       "JWT header: no JSON object but array"},
      {"claims changed after signing", header64 + "." + otherClaims + "." + signature64,
       "JWT signature verification failed"},
      {"a bad signature over malformed claims",
       malformedInput + "." + UpdateFeedSigner::base64url(signer.signature("other")),
       "JWT signature verification failed"},
      {"no signature", header64 + "." + claims64 + ".", "JWT signature verification failed"},
      {"a signature of the wrong length",
       header64 + "." + claims64 + "." + UpdateFeedSigner::base64url(std::string(63, '\x01')),
       "JWT signature verification failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcomeOf(reader, c.download), c.failure) << c.name;
  }
  // The unaltered token reads, so the refusals above come from the changes and not from the setup.
  EXPECT_EQ(outcomeOf(reader, token), "read");
}

// Constructing a reader with a bad key does not throw; the failure appears on reading, with
// separate texts for a key that is not configured and one that is unusable.
TEST_F(UpdateFeedReaderTest, WithoutAUsableKeyEveryFeedFails) {
  const std::string token = signer.token(goodClaims());
  EXPECT_EQ(outcomeOf(UpdateFeedReader(""), token), "No update-signing key is configured");
  EXPECT_EQ(
      outcomeOf(UpdateFeedReader("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),
                token),
      "The update-signing key is no P-256 public key");
}

// These tokens are all signed correctly, so reading gets as far as the claims and the message
// names the offending key together with the JSON type found.
TEST_F(UpdateFeedReaderTest, SignedClaimsOfTheWrongFormAreUnreadable) {
  auto without = [](const char* key) {
    nlohmann::json claims = goodClaims();
    claims.erase(key);
    return claims;
  };
  // Replaces the value or adds the key if it is absent, always on a fresh copy of the good claims.
  auto with = [](const char* key, nlohmann::json value) {
    nlohmann::json claims = goodClaims();
    claims[key] = std::move(value);
    return claims;
  };
  // 1e300 is a valid JSON number but too large for any date the claim type can hold, so it must be
  // refused before conversion could overflow. In the server list, the wrong type of an element is
  // reported differently from the wrong type of the whole value.
  const struct {
    const char* name;
    nlohmann::json claims;
    std::string failure;
  } cases[] = {
      {"iat as a date text", with("iat", "2024-01-01T00:00:00Z"),
       "JWT claims: key \"iat\" is no number but string"},
      {"exp as a boolean", with("exp", true), "JWT claims: key \"exp\" is no number but boolean"},
      {"iat beyond the clock", with("iat", 1e300),
       "JWT claims: key \"iat\" is no date that can be held"},
      {"no macOsFileSHA256", without("macOsFileSHA256"),
       "JWT claims: key \"macOsFileSHA256\" is missing"},
      {"no iss", without("iss"), "JWT claims: key \"iss\" is missing"},
      {"gitVersion null", with("gitVersion", nullptr),
       "JWT claims: key \"gitVersion\" is no string but null"},
      {"an unparsable URL", with("macOsFileURL", "https://exa mple.com/x.pkg"),
       "JWT claims: key \"macOsFileURL\" is no URL: \"https://exa mple.com/x.pkg\""},
      {"an empty URL", with("macOsFileURL", ""),
       "JWT claims: key \"macOsFileURL\" is no URL: \"\""},
      {"a server list of numbers", with("supportedServerVersions", {23}),
       "JWT claims: key \"supportedServerVersions\" holds number, no string"},
      {"a server list that is a text", with("supportedServerVersions", ">=23"),
       "JWT claims: key \"supportedServerVersions\" is no array but string"},
      {"claims that are an array", nlohmann::json::array({1, 2}),
       "JWT claims: no JSON object but array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcomeOf(reader, signer.token(c.claims)), c.failure) << c.name;
  }
}

// No time claim is compared with the clock, so a date beyond what the clock
// itself can count (2262) is read like any other.
TEST_F(UpdateFeedReaderTest, TimeClaimsFarFromTodayReadAsGiven) {
  // 253402300799 is the last second of the year 9999. The quarter second in 32503680000.25 does
  // not show in the text, and a negative count gives a date before 1970.
  const struct {
    const char* key;
    double seconds;
    const char* dumped;
  } cases[] = {
      {"exp", 253402300799, "exp: 9999-12-31T23:59:59Z"},
      {"exp", 32503680000.25, "exp: 3000-01-01T00:00:00Z"},
      {"iat", -14182940000, "iat: 1520-07-24T14:26:40Z"},
      {"iat", 0, "iat: 1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    nlohmann::json claims = goodClaims();
    claims[c.key] = c.seconds;
    std::string dump;
    try {
      dump = reader.read(signer.token(claims)).description();
    } catch (const std::exception& error) {
      // Keeps the failure text in place of the dump, so a refused date shows its reason in the
      // message below.
      dump = error.what();
    }
    EXPECT_NE(dump.find(c.dumped), std::string::npos) << c.key << " " << c.seconds << ": " << dump;
  }
}

TEST_F(UpdateFeedReaderTest, TheClaimsDumpNamesEveryFieldInOrder) {
  JwtData data = goodData();
  // The expiry was given as 1900000000.5 and is printed in whole seconds. The URL stands without
  // quotation marks, unlike the text fields.
  EXPECT_EQ(data.description(),
            "JwtData(iss: \"Corvexa\", iat: 2023-11-14T22:13:20Z, exp: 2030-03-17T17:46:40Z, "
            "macOsFileURL: https://updates.example/VXD/macos/Quorle-23.253.4.pkg, "
            "gitVersion: \"a1b2c3d\", displayVersion: \"v23.253.4\", macOsFileSHA256: \"" +
                std::string(64, 'a') + "\", supportedServerVersions: [\">=23.1,<24\"])");
  data.supportedServerVersions.reset();
  // Line breaks and quotation marks must come out escaped, so that a claim cannot break up the
  // dump or imitate another field.
  data.iss = "line\nbreak \"quoted\"";
  const std::string dump = data.description();
  EXPECT_NE(dump.find("iss: \"line\\nbreak \\\"quoted\\\"\""), std::string::npos) << dump;
  EXPECT_TRUE(dump.ends_with(", supportedServerVersions: nil)")) << dump;
}

}  // namespace
}  // namespace vx
