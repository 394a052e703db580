// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// HttpClient over libcurl. Certificates are checked against the system's
// store; a redirect is followed only to the same scheme, host and port, so a
// source cannot hand our request (and the key in its URL) to another server;
// no cookies are kept; the body stops at the request's limit.
//
// Proxies: libcurl's own default is kept, which honours the standard
// http_proxy, https_proxy and no_proxy environment variables (HTTP_PROXY in
// capitals is ignored for plain http, as libcurl does against the CGI
// header clash). A user behind a proxy sets them as for any other tool;
// nothing in the settings names a proxy.
#pragma once

#include <mutex>
#include <string>

#include "core/net/http_client.h"

namespace pellanor {

class CurlHttpClient : public HttpClient {
 public:
  // user_agent empty means "Pellanor/<version>".
  explicit CurlHttpClient(std::string user_agent = {});

  // One transfer at a time: a second caller waits for the first.
  HttpResponse Get(const HttpRequest& request) override;

  static std::string DefaultUserAgent();

 private:
  std::string user_agent_;
  std::mutex transfer_;
};

}  // namespace pellanor
