// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// An HttpClient that answers from a script: each URL gets the responses
// queued for it, in order, and every request is kept so a test can look at
// what was asked (and that a key never left in the clear where it should
// not). A URL with nothing queued answers a connection failure, so a test
// that forgot one fails loudly instead of hanging on the network.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/net/http_client.h"

namespace pellanor::test {

class FakeHttpClient : public HttpClient {
 public:
  void Queue(const std::string& url, HttpResponse response) {
    answers_[url].push_back(std::move(response));
  }
  // A 200 whose body is `body`, sent as CSV.
  void QueueBody(const std::string& url, std::string body) {
    HttpResponse response;
    response.status = 200;
    response.content_type = "text/csv";
    response.body = std::move(body);
    Queue(url, std::move(response));
  }

  HttpResponse Get(const HttpRequest& request) override {
    requests_.push_back(request);
    auto found = answers_.find(request.url);
    if (found == answers_.end() || found->second.empty()) {
      HttpResponse none;
      none.failure = TransferFailure::kConnect;
      none.failure_reason = "nothing queued for this URL in the test";
      return none;
    }
    HttpResponse response = std::move(found->second.front());
    found->second.pop_front();
    return response;
  }

  const std::vector<HttpRequest>& requests() const { return requests_; }

 private:
  std::map<std::string, std::deque<HttpResponse>> answers_;
  std::vector<HttpRequest> requests_;
};

}  // namespace pellanor::test
