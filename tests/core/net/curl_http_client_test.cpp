// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// libcurl against a real HTTP server in this process, on 127.0.0.1: what a
// web source can do to a request (answer, refuse, redirect, stall, flood,
// hang up), and what the client makes of it.
#include "core/net/curl_http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "pellanor_test/fixtures.h"

namespace pellanor {
namespace {

using std::chrono::milliseconds;

// One header line and one record; /ok sends these bytes and the table of answers expects them back
// unchanged, so a change here changes both sides at once.
const std::string kCsv = "Date,Open,High,Low,Close,Volume\n2024-01-05,1.5,2.25,1.25,2,1200\n";

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite and removes only the names listed, and only from
  // this process's environment.
  static void SetUpTestSuite() {
    // A proxy from the environment would stand between the test and its
    // own server.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
  }

  void SetUp() override {
    // Handlers run on the server's thread while the test body reads on its own, so the two
    // recorded headers are written under mutex_. The Set-Cookie answer means a client that kept
    // cookies would send session=1 back on a second request.
    server_.Get("/ok", [this](const httplib::Request& request, httplib::Response& response) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        user_agent_ = request.get_header_value("User-Agent");
        cookie_ = request.get_header_value("Cookie");
      }
      response.set_header("Set-Cookie", "session=1");
      response.set_content(kCsv, "text/csv");
    });
    // A refusal with a body and a Retry-After, to show that a 429 still counts as a transfer whose
    // status, header and body are passed through.
    server_.Get("/busy", [](const httplib::Request&, httplib::Response& response) {
      response.status = 429;
      response.set_header("Retry-After", "7");
      response.set_content("slow down", "text/plain");
    });
    server_.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      response.status = 503;
      response.set_content("<html>down</html>", "text/html");
    });
    // 5000 bytes with a Content-Length, above the 4096-byte body_limit that Request sets, so the
    // size is known before the body is read.
    server_.Get("/big", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(5000, 'x'), "text/csv");
    });
    // The same flood with no length announced: ten chunks of 700 bytes make 7000, so the limit is
    // only crossed while reading, at the sixth chunk (4200 bytes > 4096).
    server_.Get("/big-unannounced", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/csv", [](std::size_t, httplib::DataSink& sink) {
        const std::string piece(700, 'y');
        for (int i = 0; i < 10; ++i) sink.write(piece.data(), piece.size());
        sink.done();
        return true;
      });
    });
    // Announces 1000 bytes but writes 11, then returns false on the next call, so the connection
    // closes well short of the announced length.
    server_.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(1000, "text/csv",
                                    [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset > 0) return false;  // hang up after the first part
                                      sink.write("Date,Close\n", 11);
                                      return true;
                                    });
    });
    // A relative redirect to /ok on the same host; /moved-twice below reaches /ok in two hops, the
    // first through an absolute URL.
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/ok", 302);
    });
    server_.Get("/moved-twice", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(Url("/moved"), 301);
    });
    // Points at itself forever, so only a redirect limit in the client ends the request.
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/loop", 307);
    });
    server_.Get("/away", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("http://localhost:" + std::to_string(port_) + "/ok", 302);
    });
    server_.Get("/secure", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("https://127.0.0.1:" + std::to_string(port_) + "/ok", 301);
    });
    // Holds the answer until TearDown sets release_, or 30 seconds pass, so only the client's own
    // timeout can end the request first; the predicate also guards against spurious wakeups.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(30), [this] { return release_; });
      response.set_content(kCsv, "text/csv");
    });
    // The port is known before listening starts, so Url and the redirect handlers can build
    // addresses from it; a failed bind ends the test here.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // listen_after_bind blocks, so it runs on its own thread; the loop below waits until the
    // server runs, so the first request is not refused.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(milliseconds(1));
  }

  // release_ is set under the mutex before notify_all, so a /stall handler that has not started
  // waiting yet still sees it; stop and join can only finish once that handler returns.
  void TearDown() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Every request starts with a 2 s connect timeout, a 5 s total timeout and a 4096-byte body
  // limit; tests change single fields.
  HttpRequest Request(const std::string& path) const {
    HttpRequest request;
    request.url = Url(path);
    request.connect_timeout = milliseconds(2000);
    request.total_timeout = milliseconds(5000);
    request.body_limit = 4096;
    return request;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::string user_agent_;
  std::string cookie_;
  CurlHttpClient client_;
};

// Each row reaches an answer directly, after one redirect or after two, or gets an error status;
// all must transfer and pass status, content type, Retry-After and body through as sent. /nowhere
// has no route, and the expected answer is a 404 with empty type and body.
TEST_F(CurlHttpClientTest, AnswersComeBackAsSent) {
  struct Case {
    const char* path;
    int status;
    std::string content_type, retry_after, body;
  };
  const Case cases[] = {
      {"/ok", 200, "text/csv", "", kCsv},
      {"/moved", 200, "text/csv", "", kCsv},
      {"/moved-twice", 200, "text/csv", "", kCsv},
      {"/nowhere", 404, "", "", ""},
      {"/busy", 429, "text/plain", "7", "slow down"},
      {"/broken", 503, "text/html", "", "<html>down</html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpResponse response = client_.Get(Request(c.path));
    ASSERT_TRUE(response.transferred()) << response.failure_reason;
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.content_type, c.content_type);
    EXPECT_EQ(response.retry_after, c.retry_after);
    EXPECT_EQ(response.body, c.body);
  }
}

// The reason names what went wrong and where, but never the URL's path or
// query, where a key travels.
TEST_F(CurlHttpClientTest, WhatWentWrongIsToldAndNoBodyComesBack) {
  struct Case {
    std::string url;
    TransferFailure failure;
    std::string named;  // a part the reason must hold
  };
  // An https base on the plain-HTTP port: the name /secure's reason must hold, and a URL that
  // tries TLS against a server that does not speak it.
  const std::string https = "https://127.0.0.1:" + std::to_string(port_);
  const Case cases[] = {
      {Url("/big"), TransferFailure::kBodyTooLarge, "4096 bytes"},
      {Url("/big-unannounced"), TransferFailure::kBodyTooLarge, "4096 bytes"},
      {Url("/cut"), TransferFailure::kTruncated, "cut off"},
      {Url("/away"), TransferFailure::kRedirectToOtherHost, "http://localhost:"},
      {Url("/secure"), TransferFailure::kRedirectToOtherHost, https},
      {Url("/loop"), TransferFailure::kTooManyRedirects, "too many"},
      // A plain HTTP server does not speak TLS.
      {https + "/ok", TransferFailure::kTls, "secure connection"},
  };
  // Starting from Request("/") keeps the timeouts and the 4096-byte limit; a query value is added
  // to every URL, so each reason is also checked not to carry it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpRequest request = Request("/");
    request.url = c.url + "?apikey=S3CRET";
    const HttpResponse response = client_.Get(request);
    EXPECT_EQ(response.failure, c.failure) << response.failure_reason;
    EXPECT_NE(response.failure_reason.find(c.named), std::string::npos) << response.failure_reason;
    EXPECT_EQ(response.failure_reason.find("S3CRET"), std::string::npos) << response.failure_reason;
    EXPECT_TRUE(response.body.empty());
  }
}

// /big failed above at the 4096 limit; with the limit equal to its 5000 bytes the whole body comes
// back, so a body exactly at the limit is kept.
TEST_F(CurlHttpClientTest, ABodyJustAtTheLimitIsWhole) {
  HttpRequest request = Request("/big");
  request.body_limit = 5000;
  const HttpResponse response = client_.Get(request);
  ASSERT_TRUE(response.transferred()) << response.failure_reason;
  EXPECT_EQ(response.body, std::string(5000, 'x'));
}

// The first answer sets a cookie and the second request would carry it back if cookies were kept;
// the handler's recorded values are those of the second request.
TEST_F(CurlHttpClientTest, NamesItselfAndKeepsNoCookie) {
  ASSERT_TRUE(client_.Get(Request("/ok")).transferred());
  ASSERT_TRUE(client_.Get(Request("/ok")).transferred());
  const std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(user_agent_, "Pellanor/" PELLANOR_VERSION);
  EXPECT_EQ(cookie_, "");
}

// The handler waits up to 30 seconds, far past the 300 ms total, so the client's timeout is what
// ends the request; TearDown later releases the handler.
TEST_F(CurlHttpClientTest, AServerThatStallsRunsIntoTheTotalTimeout) {
  HttpRequest request = Request("/stall");
  request.total_timeout = milliseconds(300);
  const HttpResponse response = client_.Get(request);
  EXPECT_EQ(response.failure, TransferFailure::kTimeout) << response.failure_reason;
  EXPECT_TRUE(response.body.empty());
}

// Certificates are checked: a server showing one that no store trusts is
// not spoken to, and nothing it would send comes back.
TEST(CurlHttpClientTlsTest, AnUntrustedCertificateIsATlsFailure) {
  // Its own TLS server, not the fixture's: the certificate and key come from the test fixtures.
  httplib::SSLServer server(test::FixturePath("tls/untrusted-cert.pem").c_str(),
                            test::FixturePath("tls/untrusted-key.pem").c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kCsv, "text/csv");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(milliseconds(1));

  HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(port) + "/ok";
  request.connect_timeout = milliseconds(2000);
  request.total_timeout = milliseconds(5000);
  // A temporary client is enough, since this test has no fixture; the server is stopped and its
  // thread joined before the response is checked.
  const HttpResponse response = CurlHttpClient().Get(request);
  server.stop();
  thread.join();
  EXPECT_EQ(response.failure, TransferFailure::kTls) << response.failure_reason;
  EXPECT_TRUE(response.body.empty());
}

// A socket bound but not listening turns every connection away.
TEST_F(CurlHttpClientTest, ARefusedConnectionIsAConnectFailure) {
  // The zero-initialised address leaves the port at 0, so bind takes one the kernel picks and
  // getsockname reads it back; with no listen, connections to it are refused. The socket is closed
  // only after Get.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  HttpRequest request = Request("/");
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/ok";
  const HttpResponse response = client_.Get(request);
  ::close(fd);
  EXPECT_EQ(response.failure, TransferFailure::kConnect) << response.failure_reason;
}

TEST_F(CurlHttpClientTest, AUrlItCannotReadIsRefusedBeforeAnythingIsSent) {
  // The URLs are empty, unreadable, or use a scheme other than http or https; none may count as
  // transferred or bring back a body.
  for (const char* url : {"", "not a url", "ftp://127.0.0.1/ok", "file:///etc/passwd"}) {
    SCOPED_TRACE(url);
    HttpRequest request = Request("/ok");
    request.url = url;
    const HttpResponse response = client_.Get(request);
    EXPECT_FALSE(response.transferred());
    EXPECT_TRUE(response.body.empty());
  }
}

}  // namespace
}  // namespace pellanor
