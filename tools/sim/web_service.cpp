// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "sim/web_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

namespace sim {
namespace {

using std::chrono::sys_days;

// A symbol in the form of a ticker: what the generator makes quotes for.
bool IsTicker(const std::string& symbol) {
  // A ticker is one to eight characters, each an upper-case letter, a digit, '.' or '-'. Both
  // forms pass the symbol through Upper first, so a lower-case symbol in the query is still
  // accepted.
  if (symbol.empty() || symbol.size() > 8) return false;
  return std::all_of(symbol.begin(), symbol.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

// Only ASCII a to z are changed; every other byte is kept as it is.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// If a name is repeated, multimap::find gives one of its values. A name that is absent gives the
// empty string, which the forms treat as not given.
std::string Param(const std::multimap<std::string, std::string>& params, const std::string& name) {
  const auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

// YYYYMMDD; nothing for any other text or for no day.
std::optional<sys_days> ParseCompactDay(const std::string& text) {
  // The text must be exactly eight digits, and the date must be a real one. For example,
  // "19930315" gives 1993-03-15, while "19930230" fails the ok() check below.
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  const std::chrono::year_month_day day{
      std::chrono::year(std::stoi(text.substr(0, 4))),
      std::chrono::month(static_cast<unsigned>(std::stoul(text.substr(4, 2)))),
      std::chrono::day(static_cast<unsigned>(std::stoul(text.substr(6, 2))))};
  if (!day.ok()) return std::nullopt;
  return sys_days(day);
}

// Gives the dashed form of a day, e.g. 1993-03-15 becomes "1993-03-15".
std::string IsoDay(sys_days day) {
  const std::chrono::year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

// Prices always carry three decimals, e.g. 12.5 prints as "12.500".
std::string Price(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Writes one CSV line in the order of both headers: day, open, high, low, close, volume, ended by
// CRLF.
std::string Row(const DayQuote& q) {
  return IsoDay(q.day) + "," + Price(q.open) + "," + Price(q.quote.high) + "," +
         Price(q.quote.low) + "," + Price(q.quote.close) + "," + std::to_string(q.quote.volume) +
         "\r\n";
}

// A source that asks for a key takes it under either of the names
// providers give it.
bool KeyRefused(const WebConfig& web, const std::multimap<std::string, std::string>& params) {
  // An empty configured key turns the check off. Otherwise the request passes if either "apikey"
  // or "token" equals the key.
  return !web.key.empty() && Param(params, "apikey") != web.key &&
         Param(params, "token") != web.key;
}

WebAnswer Csv(std::string body) {
  WebAnswer answer;
  answer.content_type = "text/csv";
  answer.body = std::move(body);
  return answer;
}

WebAnswer Json(const std::string& name, const std::string& message) {
  WebAnswer answer;
  answer.content_type = "application/json";
  answer.body = "{\n    \"" + name + "\": \"" + message + "\"\n}";
  return answer;
}

// The earliest day any series can reach; a range that leaves out its start
// begins there.
constexpr sys_days kDawn{std::chrono::days(0)};

// The form with a date range, oldest first.
WebAnswer RangeForm(const Config& quotes, const WebConfig& web, sys_days today,
                    const std::multimap<std::string, std::string>& params) {
  // This form refuses a bad key with a plain-text 401. Its other failures are a "No data" body
  // under the default status.
  if (KeyRefused(web, params)) {
    WebAnswer answer;
    answer.status = 401;
    answer.body = "Unauthorized\r\n";
    return answer;
  }
  WebAnswer no_data;
  no_data.body = "No data";
  const std::string symbol = Upper(Param(params, "s"));
  const std::string d1 = Param(params, "d1"), d2 = Param(params, "d2"),
                    interval = Param(params, "i");
  // Only a daily interval is served, and an absent "i" counts as daily.
  if (!IsTicker(symbol) || !(interval.empty() || interval == "d")) return no_data;
  // A missing d1 starts the range at kDawn and a missing d2 ends it today. A d1 or d2 that is
  // present but malformed gives "No data".
  const std::optional<sys_days> from = d1.empty() ? kDawn : ParseCompactDay(d1);
  const std::optional<sys_days> to = d2.empty() ? today : ParseCompactDay(d2);
  if (!from || !to) return no_data;
  std::string body = "Date,Open,High,Low,Close,Volume\r\n";
  // The end is clipped to today, so days after today are never listed even when d2 asks for them.
  for (const DayQuote& q : DailySeries(quotes, symbol, *from, std::min(*to, today))) {
    body += Row(q);
  }
  return Csv(std::move(body));
}

// The form without a range, newest first.
WebAnswer SeriesForm(const Config& quotes, const WebConfig& web, sys_days today,
                     const std::multimap<std::string, std::string>& params) {
  // Every failure of this form is a JSON body under the default status, not an HTTP error code.
  if (KeyRefused(web, params)) {
    return Json("Error Message", "The API key is missing or not valid.");
  }
  if (Param(params, "function") != "TIME_SERIES_DAILY") {
    return Json("Error Message", "This service answers function=TIME_SERIES_DAILY only.");
  }
  if (Param(params, "datatype") != "csv") {
    return Json("Information", "This service answers datatype=csv only.");
  }
  const std::string size = Param(params, "outputsize");
  if (!size.empty() && size != "compact" && size != "full") {
    return Json("Error Message", "outputsize is compact or full.");
  }
  const std::string symbol = Upper(Param(params, "symbol"));
  if (!IsTicker(symbol)) {
    return Json("Error Message", "Invalid API call: no daily series for this symbol.");
  }
  std::vector<DayQuote> series = DailySeries(quotes, symbol, kDawn, today);
  // DailySeries is oldest first, so reversing puts the newest first. The resize below then keeps
  // the 100 newest days unless "full" was asked for.
  std::reverse(series.begin(), series.end());
  if (size != "full" && series.size() > 100) series.resize(100);
  std::string body = "timestamp,open,high,low,close,volume\r\n";
  for (const DayQuote& q : series) body += Row(q);
  return Csv(std::move(body));
}

// The table cut in the middle of its last line, with no line end after it.
void CutShort(std::string& body) {
  // The body is taken to end in CRLF. For "H\r\nAB\r\nCDEF\r\n" (13 bytes), end is 11 and the
  // previous CRLF is found at 5, so start is 7. The resize to 7 + 4/2 = 9 leaves "H\r\nAB\r\nCD".
  // A body shorter than two bytes becomes empty.
  const std::size_t end = body.size() >= 2 ? body.size() - 2 : 0;
  const std::size_t before = body.rfind("\r\n", end > 0 ? end - 1 : 0);
  const std::size_t start = before == std::string::npos || end == 0 ? 0 : before + 2;
  body.resize(start + (end - start) / 2);
}

}  // namespace

// Maps a fault's command-line name to its value; any other name gives nothing.
std::optional<WebFault> ParseWebFault(std::string_view name) {
  static const std::pair<std::string_view, WebFault> kNames[] = {
      {"429", WebFault::kTooManyRequests}, {"500", WebFault::kServerError},
      {"html", WebFault::kHtml},           {"truncate", WebFault::kTruncate},
      {"hang-up", WebFault::kHangUp},      {"slow", WebFault::kSlow},
      {"silence", WebFault::kSilence},
  };
  for (const auto& [text, fault] : kNames) {
    if (name == text) return fault;
  }
  return std::nullopt;
}

WebAnswer AnswerWebRequest(const Config& quotes, const WebConfig& web, sys_days today,
                           std::string_view path,
                           const std::multimap<std::string, std::string>& params) {
  // The range form answers with or without the trailing slash. Any path other than these and
  // "/query" is a 404 whatever the fault.
  const bool range_form = path == "/q/d/l/" || path == "/q/d/l";
  if (!range_form && path != "/query") {
    WebAnswer answer;
    answer.status = 404;
    answer.body = "Not Found\r\n";
    return answer;
  }
  WebAnswer answer;
  // These faults replace the answer before a form is built, so they are returned even for a
  // refused key or a bad symbol. kTruncate, kHangUp and kSlow fall through to be applied
  // afterwards.
  switch (web.fault) {
    case WebFault::kTooManyRequests:
      answer.status = 429;
      answer.retry_after = "1";
      answer.body = "Too many requests; try again later.\r\n";
      return answer;
    case WebFault::kServerError:
      answer.status = 500;
      answer.content_type = "text/html";
      answer.body = "<html><body><h1>500 Internal Server Error</h1></body></html>\r\n";
      return answer;
    case WebFault::kHtml:
      answer.content_type = "text/html";
      answer.body =
          "<!DOCTYPE html>\r\n<html><head><title>Quotes</title></head>\r\n"
          "<body><p>Please sign in to download quotes.</p></body></html>\r\n";
      return answer;
    case WebFault::kSilence:
      answer.delivery = WebAnswer::Delivery::kNever;
      return answer;
    default:
      break;
  }
  answer =
      range_form ? RangeForm(quotes, web, today, params) : SeriesForm(quotes, web, today, params);
  // The cut applies to whatever body the form gave, including a 401, a "No data" or a JSON error
  // body.
  if (web.fault == WebFault::kTruncate) CutShort(answer.body);
  if (web.fault == WebFault::kHangUp) answer.delivery = WebAnswer::Delivery::kHangUp;
  if (web.fault == WebFault::kSlow) answer.delivery = WebAnswer::Delivery::kSlow;
  return answer;
}

}  // namespace sim
