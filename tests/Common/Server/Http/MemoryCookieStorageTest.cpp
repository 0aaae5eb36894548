/*
 * Checks how cookies are built from property lists and Set-Cookie headers, and how a jar keeps,
 * saves and restores them. Most tests fill a jar and compare its contents in order, since the
 * position of a cookie is part of the expected result. The jar's text form ties the tests
 * together: what one jar writes, another must read back as equal cookies. Malformed input is tried
 * at two places, where a cookie is made and where a stored jar is loaded; a failed load must leave
 * the earlier contents alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "Common/Server/Http/MemoryCookieStorage.h"

namespace vx {
namespace {

// Dereferences the result unchecked, so it is only for properties that make a valid cookie; the
// refused ones below call fromProperties directly.
HTTPCookie cookie(const std::string& name, const std::string& value, const std::string& domain,
                  const std::string& path = "/") {
  return *HTTPCookie::fromProperties({{HTTPCookie::nameKey, name},
                                      {HTTPCookie::valueKey, value},
                                      {HTTPCookie::domainKey, domain},
                                      {HTTPCookie::pathKey, path}});
}

// The path is left out of the text, so cookies that differ only by path look alike here except for
// their values.
std::vector<std::string> names(const std::vector<HTTPCookie>& cookies) {
  std::vector<std::string> list;
  for (const auto& c : cookies) list.push_back(c.name() + "=" + c.value() + "@" + c.domain());
  return list;
}

TEST(MemoryCookieStorageTest, SameNameDomainAndPathReplacesAndMovesToTheEnd) {
  MemoryCookieStorage jar;
  jar.setCookie(cookie("a", "1", "h"));
  jar.setCookie(cookie("b", "1", "h"));
  // Replaces a=1 but does not take its place: the new cookie lands behind b.
  jar.setCookie(cookie("a", "2", "h"));
  // Domains are compared with their case, so H is another identity than h and both cookies stay.
  jar.setCookie(cookie("a", "3", "H"));
  jar.setCookie(cookie("a", "4", "h", "/other"));
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"b=1@h", "a=2@h", "a=3@H", "a=4@h"}));
}

TEST(MemoryCookieStorageTest, SecureIsNotKeptAndEveryCookieGoesToEveryURL) {
  MemoryCookieStorage jar;
  auto secure = HTTPCookie::fromSetCookie("sid=xyz; Secure; HttpOnly; Path=/", "https://h/core/x");
  ASSERT_TRUE(secure.has_value());
  jar.setCookie(*secure);
  // The cookie was set by host h, yet a URL of an unrelated host gets it: the jar does no matching
  // by domain.
  auto stored = jar.cookiesForURL("https://elsewhere.example/");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_FALSE(stored[0].isSecure());
  EXPECT_EQ(stored[0].properties().at(HTTPCookie::httpOnlyKey), "TRUE");
  int calls = 0;
  MemoryCookieStorage empty;
  // The callback must run even when there is nothing to hand over, and before the call returns,
  // because the count is read right after it.
  empty.getCookiesForTask([&](std::vector<HTTPCookie> cookies) {
    ++calls;
    EXPECT_TRUE(cookies.empty());
  });
  EXPECT_EQ(calls, 1);
}

TEST(MemoryCookieStorageTest, SetCookieHeaderDefaultsToTheRequestHostAndFolder) {
  // Without a Path the folder of the request's path is used, so /core/loginguest gives /core, and
  // the host comes without its port. Only the first equals sign splits name from value, so x=y=z
  // is x with the value y=z. A Domain attribute gains a leading dot, blanks around name and value
  // are dropped, and attribute names may be in lower case.
  struct Case {
    std::string header, url, name, value, domain, path;
  } cases[] = {
      {"sid=1", "https://127.0.0.1:8443/core/loginguest", "sid", "1", "127.0.0.1", "/core"},
      {"x=y=z; Domain=example.com; Path=/p", "https://a.example.com/", "x", "y=z", ".example.com",
       "/p"},
      {" t = v ; path=/", "https://h", "t", "v", "h", "/"},
  };
  for (const Case& c : cases) {
    auto parsed = HTTPCookie::fromSetCookie(c.header, c.url);
    ASSERT_TRUE(parsed.has_value()) << c.header;
    EXPECT_EQ(parsed->name(), c.name);
    EXPECT_EQ(parsed->value(), c.value);
    EXPECT_EQ(parsed->domain(), c.domain);
    EXPECT_EQ(parsed->path(), c.path);
  }
  EXPECT_FALSE(HTTPCookie::fromSetCookie("novalue", "https://h/").has_value());
  EXPECT_FALSE(HTTPCookie::fromSetCookie("=v", "https://h/").has_value());
}

TEST(MemoryCookieStorageTest, PersistedFormRoundTrips) {
  MemoryCookieStorage fresh;
  // The saved form is an array of two: the generation, then the list of cookies.
  EXPECT_EQ(fresh.jsonString(), "[0,[]]");
  MemoryCookieStorage jar;
  jar.setCookie(cookie("a", "1", "h"));
  jar.setCookie(cookie("b", "2", "h", "/x"));
  jar.setCookieGeneration(7);
  std::string stored = jar.jsonString();
  auto parsed = nlohmann::json::parse(stored);
  ASSERT_TRUE(parsed.is_array());
  EXPECT_EQ(parsed[0], 7);
  EXPECT_EQ(parsed[1].size(), 2u);
  MemoryCookieStorage restored(stored);
  EXPECT_EQ(restored.cookieGeneration(), 7);
  // Compares whole lists, so the order must survive as well as each cookie's properties.
  EXPECT_EQ(restored.cookies(), jar.cookies());
}

// A cookie of bytes that are no UTF-8 text is refused where it comes in: in
// the jar, it would make every later save of the session fail.
TEST(MemoryCookieStorageTest, ACookieThatIsNoUtf8NeverReachesTheJar) {
  // One bad name, value and path each: \xe9 and \xc3 open sequences that are never continued, and
  // \xff occurs nowhere in UTF-8.
  const HTTPCookie::Properties bad[] = {
      {{HTTPCookie::nameKey, "sid"},
       {HTTPCookie::valueKey, "caf\xe9"},
       {HTTPCookie::domainKey, "h"},
       {HTTPCookie::pathKey, "/"}},
      {{HTTPCookie::nameKey, "s\xc3"},
       {HTTPCookie::valueKey, "v"},
       {HTTPCookie::domainKey, "h"},
       {HTTPCookie::pathKey, "/"}},
      {{HTTPCookie::nameKey, "sid"},
       {HTTPCookie::valueKey, "v"},
       {HTTPCookie::domainKey, "h"},
       {HTTPCookie::pathKey, "/\xff"}},
  };
  for (const auto& properties : bad) EXPECT_FALSE(HTTPCookie::fromProperties(properties));
  EXPECT_FALSE(HTTPCookie::fromSetCookie("lang=caf\xe9; Path=/", "https://h/core/loginguest"));

  MemoryCookieStorage jar;
  // The refused header must not take its neighbours along. The last one spells the same letter as
  // the valid pair \xc3\xa9 and is kept.
  const auto received = HTTPCookie::cookiesFromHeaders({{"Set-Cookie", "lang=caf\xe9; Path=/"},
                                                        {"Set-Cookie", "sid=1; Path=/"},
                                                        {"Set-Cookie", "name=caf\xc3\xa9; Path=/"}},
                                                       "https://h/core/loginguest");
  for (const auto& c : received) jar.setCookie(c);
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"sid=1@h", "name=caf\xc3\xa9@h"}));
  MemoryCookieStorage restored(jar.jsonString());
  EXPECT_EQ(restored.cookies(), jar.cookies());
}

TEST(MemoryCookieStorageTest, BadStoredValuesFailAndLeaveTheJarAsItWas) {
  // Wrong in turn are the JSON itself, the missing list, a name without its value, a cookie
  // without domain and path, a name that is no string, generations that are no integers in range,
  // a list that is an object, and a stray byte at the end.
  const char* cases[] = {
      "not json",
      "[3]",
      "[3,[[\"Name\",\"a\",\"Value\"]]]",
      "[3,[[\"Name\",\"a\",\"Value\",\"1\"]]]",
      "[3,[[\"Name\",1,\"Value\",\"1\"]]]",
      "[\"3\",[]]",
      "[1.5,[]]",
      // Integers past the signed 64-bit range are no generation.
      "[9223372036854775808,[]]",
      "[18446744073709551615,[]]",
      "[3,{}]",
      "[3,[]]\xff",
  };
  for (const char* text : cases) {
    MemoryCookieStorage jar;
    // Contents that differ from every case make a half-done load visible: taking over generation 3
    // before the cookies were read would show.
    jar.setCookie(cookie("keep", "1", "h"));
    jar.setCookieGeneration(2);
    EXPECT_ANY_THROW(jar.load(text)) << text;
    EXPECT_EQ(jar.cookieGeneration(), 2) << text;
    EXPECT_EQ(jar.cookieCount(), 1u) << text;
  }
  // Both ends of the signed range are still valid generations; the first refused value above is
  // the maximum plus one.
  for (const std::int64_t edge :
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    MemoryCookieStorage edgeJar("[" + std::to_string(edge) + ",[]]");
    EXPECT_EQ(edgeJar.cookieGeneration(), edge);
  }
  MemoryCookieStorage jar;
  try {
    jar.load("[3,[[\"Name\",\"a\",\"Value\",\"1\"]]]");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot set cookie properties");
  }
  try {
    // \xc3 needs a continuation byte and \x28 is none. The text is no JSON either, but the
    // encoding error is the one reported.
    jar.load("\xc3\x28");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Error UTF-8 encoding String");
  }
}

// A failed load's message goes to the log and into the caller's status, so a
// damaged jar must not hand out the session it holds.
TEST(MemoryCookieStorageTest, AMalformedJarNeverQuotesItsCookieValues) {
  const std::string head = "[4,[[\"Name\",\"sid\",\"Value\",";
  const std::string cases[] = {
      head + "\"s3cr3tSession",                     // cut inside the value
      head + "\"s3cr3t\x01Session\"]]]",            // control character in the value
      head + "\"s3cr3t\\qSession\"]]]",             // invalid escape
      head + "s3cr3tSession]]]",                    // value without quotes
      head + "\"s3cr3tSession\"]]] s3cr3tSession",  // trailing text
  };
  for (const auto& text : cases) {
    MemoryCookieStorage jar;
    try {
      jar.load(text);
      ADD_FAILURE() << text;
    } catch (const std::exception& e) {
      const std::string message = e.what();
      // Looks only for the first part of the value, because two of the cases break the word in its
      // middle.
      EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
      // Searching backwards from position 0 can match only at the start, so this checks the prefix
      // and leaves the byte offset open.
      EXPECT_EQ(message.rfind("COOKIES value is not valid JSON (at byte ", 0), 0u) << message;
    }
  }
}

TEST(MemoryCookieStorageTest, DeleteRemovesEveryEntryOfThatIdentity) {
  // Loading keeps both cookies named a, which setCookie would have merged; only this way can the
  // jar hold duplicates to delete.
  MemoryCookieStorage jar(
      "[1,[[\"Name\",\"a\",\"Value\",\"1\",\"Domain\",\"h\",\"Path\",\"/\"],"
      "[\"Name\",\"b\",\"Value\",\"1\",\"Domain\",\"h\",\"Path\",\"/\"],"
      "[\"Name\",\"a\",\"Value\",\"2\",\"Domain\",\"h\",\"Path\",\"/\"]]]");
  ASSERT_EQ(jar.cookieCount(), 3u);
  // The value x matches neither entry, which shows that the value is no part of the identity.
  jar.deleteCookie(cookie("a", "x", "h"));
  EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"b=1@h"}));
}

}  // namespace
}  // namespace vx
