// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web source's URL made from its template: each token's value stays
// inside its own field whatever it holds, and a template the program cannot
// read is refused with what is wrong in it, before anything is asked.
#include "core/net/url_template.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace pellanor {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

// Fixed dates in both fields, and a key that is not empty by default, since the refusal table
// below shows an empty key refused.
UrlTemplateValues Values(std::string symbol, std::string key = "k3y") {
  UrlTemplateValues values;
  values.symbol = std::move(symbol);
  values.from = year_month_day{year(2024), month(1), day(5)};
  values.to = year_month_day{year(2025), month(12), day(31)};
  values.key = std::move(key);
  return values;
}

// Date tokens take a layout after the colon: %Y%% gives the year then a percent that is encoded as
// %25, and a slash in the layout is encoded too because the whole expansion is one value. Text
// outside the tokens, even an existing %20, is copied as written.
TEST(ExpandUrlTemplateTest, PutsEachTokenInPlaceEncoded) {
  struct Case {
    const char* name;
    std::string url_template;
    UrlTemplateValues values;
    std::string url;
  };
  const Case cases[] = {
      {"symbol in the path", "https://q.example/d/{symbol}.csv", Values("IBM"),
       "https://q.example/d/IBM.csv"},
      {"every token", "https://q.example/{symbol}?f={from:%Y%m%d}&t={to:%Y-%m-%d}&apikey={key}",
       Values("MSFT"), "https://q.example/MSFT?f=20240105&t=2025-12-31&apikey=k3y"},
      {"two-digit year and month name", "http://h/?a={from:%d-%b-%y}&b={to:%b%y}", Values("X"),
       "http://h/?a=05-Jan-24&b=Dec25"},
      {"a literal percent in the layout", "http://h/?d={from:%Y%%}", Values("X"),
       "http://h/?d=2024%25"},
      {"a layout's slash is part of the value", "http://h/?d={from:%m/%d/%Y}", Values("X"),
       "http://h/?d=01%2F05%2F2024"},
      {"text outside the tokens as written", "http://h/a%20b/{symbol}?x=1&y=2", Values("X"),
       "http://h/a%20b/X?x=1&y=2"},
      {"a token twice", "http://h/{symbol}/{symbol}", Values("AB"), "http://h/AB/AB"},
      {"unreserved characters kept", "http://h/{symbol}", Values("BRK.B-x_y~"),
       "http://h/BRK.B-x_y~"},
      {"a year before 1000 keeps four digits", "http://h/{from:%Y}",
       [] {
         // Year 987 must come out with a leading zero as 0987.
         UrlTemplateValues values = Values("X");
         values.from = year_month_day{year(987), month(3), day(9)};
         return values;
       }(),
       "http://h/0987"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> url = ExpandUrlTemplate(c.url_template, c.values);
    ASSERT_TRUE(url.ok()) << url.status().text();
    EXPECT_EQ(*url, c.url);
  }
}

// A symbol or key from outside cannot add a path step, a parameter, a
// fragment or another host: everything but the unreserved characters is
// encoded.
TEST(ExpandUrlTemplateTest, HostileValuesStayInTheirField) {
  // Each symbol tries to leave its field; every byte outside the unreserved set comes out as %XX
  // with upper-case hex, and a symbol that spells a token is encoded rather than expanded a second
  // time.
  struct Case {
    std::string symbol, key, url;
  };
  const Case cases[] = {
      {"A&B/../x", "k", "https://q.example/d/A%26B%2F..%2Fx.csv?k=k"},
      {"X?apikey=mine#", "k", "https://q.example/d/X%3Fapikey%3Dmine%23.csv?k=k"},
      {"@evil.example", "k", "https://q.example/d/%40evil.example.csv?k=k"},
      {"A B+C%41", "k", "https://q.example/d/A%20B%2BC%2541.csv?k=k"},
      {"{key}", "k", "https://q.example/d/%7Bkey%7D.csv?k=k"},
      {"X", "a&b=c d", "https://q.example/d/X.csv?k=a%26b%3Dc%20d"},
      {"\r\nHost: x", "k", "https://q.example/d/%0D%0AHost%3A%20x.csv?k=k"},
      {"\xC3\xA9", "k", "https://q.example/d/%C3%A9.csv?k=k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Result<std::string> url =
        ExpandUrlTemplate("https://q.example/d/{symbol}.csv?k={key}", Values(c.symbol, c.key));
    ASSERT_TRUE(url.ok()) << url.status().text();
    EXPECT_EQ(*url, c.url);
  }
}

TEST(ExpandUrlTemplateTest, RefusesWhatItCannotReadNamingIt) {
  struct Case {
    std::string url_template;
    UrlTemplateValues values;
    std::string names;  // a part the message must hold
  };
  // Without either date, a date token is refused by its full text, layout included, while an empty
  // key or symbol is refused by its token name.
  UrlTemplateValues no_dates = Values("X");
  no_dates.from.reset();
  no_dates.to.reset();
  const Case cases[] = {
      {"http://h/{sym}", Values("X"), "{sym}"},
      {"http://h/{Symbol}", Values("X"), "{Symbol}"},
      {"http://h/{}", Values("X"), "{}"},
      {"http://h/{symbol", Values("X"), "'{' at character 10"},
      {"http://h/{sym{symbol}", Values("X"), "'{' at character 10"},
      {"http://h/symbol}", Values("X"), "'}' at character 16"},
      {"http://h/{from}", Values("X"), "{from}"},
      {"http://h/{to:%Y-%j}", Values("X"), "%j"},
      {"http://h/{from:%Y%}", Values("X"), "lone %"},
      {"http://h/{from:%Y}", no_dates, "{from:%Y}"},
      {"http://h/{to:%Y}", no_dates, "{to:%Y}"},
      {"http://h/{symbol}?k={key}", Values("X", ""), "{key}"},
      {"http://h/{symbol}", Values(""), "{symbol}"},
      {"http://h/{key:x}", Values("X"), "{key:x}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url_template);
    Result<std::string> url = ExpandUrlTemplate(c.url_template, c.values);
    ASSERT_FALSE(url.ok()) << *url;
    EXPECT_NE(url.status().text().find(c.names), std::string::npos) << url.status().text();
  }
}

// Each secret is replaced by eight asterisks in every form: as written, fully or partly
// percent-encoded with hex in either case, or with + for a space. Where two overlap the longer is
// hidden whole, and an empty secret replaces nothing.
TEST(UrlForDisplayTest, HidesTheKeyInEveryFormItTakes) {
  struct Case {
    const char* name;
    std::vector<std::string> secrets;
    std::string url, shown;
  };
  const Case cases[] = {
      {"plain", {"abc123"}, "https://h/q?apikey=abc123&s=X", "https://h/q?apikey=********&s=X"},
      {"encoded", {"a/b c"}, "https://h/q?k=a%2Fb%20c", "https://h/q?k=********"},
      {"encoded with small hex digits", {"a/b"}, "https://h/q?k=a%2fb", "https://h/q?k=********"},
      {"encoded in part, hex in mixed case",
       {"a/b:c"},
       "https://h/q?k=a%2fb%3Ac",
       "https://h/q?k=********"},
      {"a percent as written or encoded",
       {"50%"},
       "https://h/50%/q?k=50%25",
       "https://h/********/q?k=********"},
      {"the longer of two that overlap", {"ab", "abcd"}, "https://h/abcd", "https://h/********"},
      {"form-encoded space", {"a b"}, "https://h/q?k=a+b", "https://h/q?k=********"},
      {"as written though it needs encoding", {"a/b"}, "https://h/a/b/q", "https://h/********/q"},
      {"twice", {"kk9"}, "https://h/kk9/q?k=kk9", "https://h/********/q?k=********"},
      {"two secrets", {"one1", "two2"}, "https://h/one1?t=two2", "https://h/********?t=********"},
      {"an empty secret hides nothing", {""}, "https://h/q?k=", "https://h/q?k="},
      {"absent", {"zzz"}, "https://h/q?k=abc", "https://h/q?k=abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UrlForDisplay(c.url, c.secrets), c.shown);
  }
}

// What the template makes is what the display hides: the key as expanded
// never shows, however it had to be encoded.
TEST(UrlForDisplayTest, HidesTheKeyAsTheTemplatePutIt) {
  // Whatever encoding the expansion gives each key, UrlForDisplay must find that form and hide it;
  // each literal is copied into a std::string for the loop.
  for (const std::string key : {"plainKEY", "k/e y&=%", "\xC3\xA9t\xC3\xA9"}) {
    SCOPED_TRACE(key);
    Result<std::string> url = ExpandUrlTemplate("https://h/{symbol}?key={key}", Values("X", key));
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(UrlForDisplay(*url, {key}), "https://h/X?key=********");
  }
}

}  // namespace
}  // namespace pellanor
