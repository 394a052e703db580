// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The quote service as a web source: one request per symbol, answered with
// that symbol's daily quotes as a CSV table, in the two forms the example
// sources of docs/web-sources.md describe:
//
//   /q/d/l/?s=SYM&d1=YYYYMMDD&d2=YYYYMMDD&i=d
//       Date,Open,High,Low,Close,Volume, oldest first, the range given
//       (either end may be left out)
//   /query?function=TIME_SERIES_DAILY&symbol=SYM&outputsize=compact&datatype=csv
//       timestamp,open,high,low,close,volume, newest first, the last 100
//       days (outputsize=full: all of them)
//
// A symbol the service does not know gets what such a provider sends, "No
// data" or a JSON message, and so does a missing or wrong key when one is
// asked for. The faults make the answers the program must refuse. Only the
// answer is made here; the server in main.cpp puts it on the wire.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sim/quote_service.h"

namespace sim {

enum class WebFault {
  kNone,
  kTooManyRequests,  // 429 with a Retry-After of one second
  kServerError,      // 500 with a web page
  kHtml,             // 200 with a web page instead of the table
  kTruncate,         // the table cut in the middle of its last row, no line end
  kHangUp,           // the whole length announced, half of it sent, then the connection closed
  kSlow,             // the table a few bytes at a time
  kSilence,          // the request read and never answered
};

// "429", "500", "html", "truncate", "hang-up", "slow" or "silence".
std::optional<WebFault> ParseWebFault(std::string_view name);

struct WebConfig {
  std::string key;  // empty: the service asks for none
  WebFault fault = WebFault::kNone;
};

struct WebAnswer {
  enum class Delivery {
    kWhole,
    kHangUp,  // announce the body's length, send half of it, close
    kSlow,    // send the body a few bytes at a time
    kNever,   // send nothing
  };
  int status = 200;
  std::string content_type = "text/plain";
  std::string retry_after;  // empty: no Retry-After
  std::string body;
  Delivery delivery = Delivery::kWhole;
};

// The answer to GET `path` with the query `params`, the last day served
// being `today`.
WebAnswer AnswerWebRequest(const Config& quotes, const WebConfig& web, std::chrono::sys_days today,
                           std::string_view path,
                           const std::multimap<std::string, std::string>& params);

}  // namespace sim
