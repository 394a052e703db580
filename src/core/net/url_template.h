// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web source's address for one symbol, made from the URL template the user
// described ("https://example.com/q/{symbol}.csv?from={from:%Y%m%d}&k={key}").
// A symbol or a key comes from outside: each value is percent-encoded, so
// whatever it holds stays inside its own field and cannot add a path step,
// a query parameter or another host.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/status.h"

namespace pellanor {

struct UrlTemplateValues {
  std::string symbol;
  std::optional<std::chrono::year_month_day> from;
  std::optional<std::chrono::year_month_day> to;
  std::string key;
};

// The template with {symbol}, {from:FORMAT}, {to:FORMAT} and {key} replaced.
// FORMAT takes %Y (2024), %y (24), %m (01), %d (05), %b (Jan), %% and
// literal characters. Refused, naming what is wrong: an unknown token or
// format letter, an unbalanced brace, and a token whose value is missing.
Result<std::string> ExpandUrlTemplate(std::string_view url_template,
                                      const UrlTemplateValues& values);

// Every byte except RFC 3986's unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX.
std::string PercentEncode(std::string_view text);

// The URL fit for a log or a message: each secret, as written or in any
// encoding it can take in a URL, shown as ********.
std::string UrlForDisplay(std::string_view url, const std::vector<std::string>& secrets);

}  // namespace pellanor
