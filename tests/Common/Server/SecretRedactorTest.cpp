/*
 * Checks that passwords, tokens, codes and cookies are masked as *** before a text can be logged
 * or dumped. The same masking is tried on form data, XML, JSON and header lines, on URLs and
 * single headers, and at last through the dump of an HttpError built from a whole response. Texts
 * around a secret must survive, apart from spaces next to a masked value's separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/SecretRedactor.h"

namespace vx {
namespace {

TEST(SecretRedactorTest, SecretsNeverReachTheText) {
  // The spacing before a masked value is not kept: the space after the colon in the JSON case is
  // gone from the result. The last case shows that a text without a known name passes unchanged.
  std::pair<const char*, const char*> cases[] = {
      {"userid=alice&password=hunter2&tfa=1", "userid=alice&password=***&tfa=1"},
      {"dsc=DEVICE-CODE", "dsc=***"},
      {"token=tok&code=123456", "token=***&code=***"},
      {"<commands><password>pw</password><name>n</name></commands>",
       "<commands><password>***</password><name>n</name></commands>"},
      {"{\"sharepassword\": \"x\"}", "{\"sharepassword\":\"***\"}"},
      {"Cookie: sid=abc\r\nHost: h", "Cookie: ***\r\nHost: h"},
      {"nothing secret here", "nothing secret here"},
  };
  for (const auto& [text, redacted] : cases) {
    EXPECT_EQ(SecretRedactor::redactText(text), redacted) << text;
  }
  EXPECT_EQ(SecretRedactor::redactURL("https://h/core/x?token=t&a=b"),
            "https://h/core/x?token=***&a=b");
  // For a header the name decides, and the whole value is replaced, including the "sid=" part.
  EXPECT_EQ(SecretRedactor::redactHeader("Set-Cookie", "sid=1"), "***");
  EXPECT_EQ(SecretRedactor::redactHeader("Content-Type", "text/xml"), "text/xml");
}

// A server's reply text can be of any length; masking it must neither fail
// nor leave the secret, however long the secret or the text around it.
TEST(SecretRedactorTest, TextsOfAnyLengthAreMasked) {
  // At 262144 characters, a matcher that recursed once per character could exhaust the stack.
  const std::string filler(256 * 1024, 'a');
  // Names match in any case and are written back as the text spells them; for an element the
  // opening tag's spelling is used at both ends. A form value ends at a space, so the " b" after
  // CODE stays, and a header value ends with its line.
  struct Case {
    std::string text;
    std::string redacted;
  } cases[] = {
      {"Cookie: " + filler, "Cookie: ***"},
      {"x\nAuthorization : " + filler + "\r\nHost: h", "x\nAuthorization: ***\r\nHost: h"},
      {"<Password>" + filler + "</PASSWORD>", "<Password>***</Password>"},
      {"{\"token\" : \"" + filler + "\"}", "{\"token\":\"***\"}"},
      {"a=1&CODE=" + filler + " b", "a=1&CODE=*** b"},
      // Unclosed or unnamed, nothing is a secret's value: the text stays as it is.
      {"<password>" + filler, "<password>" + filler},
      {"\"token\": \"" + filler, "\"token\": \"" + filler},
      {filler + "password=", filler + "password="},
  };
  for (const auto& [text, redacted] : cases) {
    // Only the first 40 characters are printed, as a failure would otherwise write out the whole
    // filler.
    EXPECT_EQ(SecretRedactor::redactText(text), redacted) << text.substr(0, 40);
  }
  EXPECT_EQ(SecretRedactor::redactURL("https://h/x?a=b&token=" + filler),
            "https://h/x?a=b&token=***");
}

TEST(SecretRedactorTest, FailureDumpsCarryNoSecrets) {
  // The same word is planted in a header, the body and the URL, so one search of the dump covers
  // all three ways out.
  HttpResponse reply;
  reply.statusCode = 500;
  reply.headers = {{"Set-Cookie", "sid=topsecret"}};
  reply.body = "<xml><rtm_token>topsecret</rtm_token></xml>";
  reply.url = "https://h/core/x?password=topsecret";
  std::string dump = HttpError::status(reply).dump();
  EXPECT_EQ(dump.find("topsecret"), std::string::npos) << dump;
}

}  // namespace
}  // namespace vx
