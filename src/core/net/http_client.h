// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The one door through which the core asks the web for something. A web
// source is a stranger: its answer is data to be judged, and a transfer that
// went wrong comes back as a reason to tell the user for that symbol, not as
// a program error. Tests put a fake behind this door; the program puts
// CurlHttpClient.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace pellanor {

// A day's prices for one symbol is a few kilobytes and a lifetime of them a
// few megabytes; an answer larger than this is not a price history.
inline constexpr std::size_t kDefaultBodyLimit = 64u * 1024u * 1024u;

struct HttpRequest {
  std::string url;
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(15)};
  // The whole exchange, redirects included.
  std::chrono::milliseconds total_timeout{std::chrono::seconds(120)};
  std::size_t body_limit = kDefaultBodyLimit;
};

// Why a transfer gave no complete answer.
enum class TransferFailure {
  kNone,
  kDns,                  // the host name is not known
  kConnect,              // nobody answered on that host and port
  kTls,                  // the secure connection failed or the certificate is not trusted
  kTimeout,              // the connect or the total timeout passed
  kBodyTooLarge,         // the answer grew past the request's body limit
  kTruncated,            // the connection closed before the announced end of the body
  kRedirectToOtherHost,  // the server sent us to another scheme or host
  kTooManyRedirects,
  kOther,
};

struct HttpResponse {
  // The transfer's outcome: when failure is not kNone, failure_reason tells
  // why in words for the user and the other fields are not an answer.
  TransferFailure failure = TransferFailure::kNone;
  std::string failure_reason;

  int status = 0;            // the HTTP status of the last answer
  std::string content_type;  // as sent, empty when absent
  std::string retry_after;   // as sent, empty when absent
  std::string location;      // as sent, empty when absent
  std::string body;

  bool transferred() const { return failure == TransferFailure::kNone; }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fetches request.url. Never throws; every way it can go wrong comes back
  // in the response.
  virtual HttpResponse Get(const HttpRequest& request) = 0;
};

}  // namespace pellanor
