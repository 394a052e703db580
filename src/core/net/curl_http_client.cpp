// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <memory>
#include <utility>

namespace pellanor {
namespace {

// Enough for a provider that moves its files once or twice; a loop ends here.
constexpr int kMaxRedirects = 8;

using Clock = std::chrono::steady_clock;

// These deleters let unique_ptr release each libcurl handle or string on every early return.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

bool GlobalInit() {
  // The function-local static runs curl_global_init once, with thread-safe initialisation; a
  // failed start is cached and not retried.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

// Shared with WriteBody through CURLOPT_WRITEDATA; over_limit tells Get that the write stopped
// because of the limit rather than some other write error.
struct BodySink {
  std::string* body = nullptr;
  std::size_t limit = 0;
  bool over_limit = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  // The subtraction cannot wrap, because the body never grows past the limit. With limit 100, body
  // 90 and a chunk of 20, 20 > 10, so the chunk is refused.
  if (bytes > sink->limit - sink->body->size()) {  // the body never passes the limit
    sink->over_limit = true;
    return 0;  // anything short of `bytes` makes libcurl stop with a write error
  }
  sink->body->append(data, bytes);
  return bytes;
}

std::string Header(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  // Index 0 with request -1 asks for the header of the most recent request; the value belongs to
  // the handle, so it is copied into a string here.
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return {};
  return header->value;
}

// Scheme, host and port as one comparable text ("https://example.com:443"),
// empty when the URL cannot be read.
std::string Origin(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string origin;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* raw = nullptr;
    if (curl_url_get(handle.get(), part, &raw, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlFree> text(raw);
    std::string piece = text.get();
    std::ranges::transform(piece, piece.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    origin += part == CURLUPART_SCHEME ? piece + "://"
              : part == CURLUPART_HOST ? piece
                                       : ":" + piece;
  }
  return origin;
}

// CURLE_FILESIZE_EXCEEDED comes from CURLOPT_MAXFILESIZE_LARGE when the server announces a size
// above the limit.
TransferFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return TransferFailure::kDns;
    case CURLE_COULDNT_CONNECT:
      return TransferFailure::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferFailure::kTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
      return TransferFailure::kTls;
    case CURLE_FILESIZE_EXCEEDED:
      return TransferFailure::kBodyTooLarge;
    case CURLE_PARTIAL_FILE:
      return TransferFailure::kTruncated;
    default:
      return TransferFailure::kOther;
  }
}

std::string Words(TransferFailure failure) {
  switch (failure) {
    case TransferFailure::kDns:
      return "the host name is not known";
    case TransferFailure::kConnect:
      return "the server could not be reached";
    case TransferFailure::kTls:
      return "the secure connection failed";
    case TransferFailure::kTimeout:
      return "the server took too long";
    case TransferFailure::kBodyTooLarge:
      return "the answer is larger than the limit";
    case TransferFailure::kTruncated:
      return "the answer was cut off before its end";
    case TransferFailure::kRedirectToOtherHost:
      return "the server sent the request on to another host";
    case TransferFailure::kTooManyRedirects:
      return "the server sent the request on too many times";
    case TransferFailure::kNone:
    case TransferFailure::kOther:
      break;
  }
  // kNone and kOther both fall through to this generic wording.
  return "the transfer failed";
}

HttpResponse Failed(HttpResponse response, TransferFailure failure, std::string detail) {
  response.failure = failure;
  response.failure_reason = Words(failure);
  if (!detail.empty()) response.failure_reason += " (" + detail + ")";
  // The body is cleared, so a partial or redirect body is never returned as an answer.
  response.body.clear();
  return response;
}

// Other 3xx codes such as 300 or 304 are returned to the caller as answers.
bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string user_agent)
    : user_agent_(user_agent.empty() ? DefaultUserAgent() : std::move(user_agent)) {}

std::string CurlHttpClient::DefaultUserAgent() { return "Pellanor/" PELLANOR_VERSION; }

HttpResponse CurlHttpClient::Get(const HttpRequest& request) {
  const std::lock_guard<std::mutex> lock(transfer_);
  HttpResponse response;
  if (!GlobalInit()) return Failed(response, TransferFailure::kOther, "libcurl did not start");
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return Failed(response, TransferFailure::kOther, "libcurl did not start");

  // The origin is taken once from the requested URL; every hop is compared with it, not with the
  // previous hop.
  const std::string origin = Origin(request.url);
  if (origin.empty()) return Failed(response, TransferFailure::kOther, "the URL cannot be read");

  // libcurl writes into this buffer during each perform, so it must outlive the loop.
  char error[CURL_ERROR_SIZE] = {};
  BodySink sink{&response.body, request.body_limit};
  CURL* handle = easy.get();
  // A setting refused (an older libcurl) would leave a protection off, so
  // none may be.
  const curl_off_t most_bytes = static_cast<curl_off_t>(std::min<std::size_t>(
      request.body_limit, static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max())));
  // libcurl reads 0 as its own default timeout, so zero or negative requests become 1 ms.
  const long connect_ms = static_cast<long>(
      std::max<std::chrono::milliseconds::rep>(1, request.connect_timeout.count()));
  const bool set = curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error) == CURLE_OK &&
                   // Signals are the program's, and a second thread may be drawing the window.
                   curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                   // Redirects are followed here, one by one, so that each target is checked.
                   curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent_.c_str()) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connect_ms) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, most_bytes) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody) == CURLE_OK &&
                   curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  if (!set) return Failed(response, TransferFailure::kOther, "libcurl refused a setting");

  const Clock::time_point deadline = Clock::now() + request.total_timeout;
  std::string url = request.url;
  for (int hop = 0;; ++hop) {
    // Each hop gets only the time that is left. With a total of 120 s and a first hop of 30 s, the
    // second hop is given 90000 ms.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Failed(std::move(response), TransferFailure::kTimeout, {});
    if (curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left)) != CURLE_OK ||
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) != CURLE_OK) {
      return Failed(std::move(response), TransferFailure::kOther, "libcurl refused the URL");
    }
    // These are reset per hop, so a redirect's body or error text does not carry into the next
    // answer.
    response.body.clear();
    sink.over_limit = false;
    error[0] = '\0';

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    // This is checked before the code, because WriteBody returning 0 makes libcurl report a write
    // error that FailureOf would map to kOther.
    if (sink.over_limit) {
      return Failed(std::move(response), TransferFailure::kBodyTooLarge,
                    std::to_string(request.body_limit) + " bytes");
    }
    if (code != CURLE_OK) {
      const TransferFailure failure = FailureOf(code);
      std::string detail = error[0] != '\0' ? error : curl_easy_strerror(code);
      // The libcurl text is replaced by the limit, matching the over_limit case above.
      if (failure == TransferFailure::kBodyTooLarge) {
        detail = std::to_string(request.body_limit) + " bytes";
      }
      return Failed(std::move(response), failure, detail);
    }

    char* content_type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type);
    response.content_type = content_type != nullptr ? content_type : "";
    response.retry_after = Header(handle, "Retry-After");
    response.location = Header(handle, "Location");

    char* next = nullptr;
    // REDIRECT_URL gives the absolute target even though FOLLOWLOCATION is off; it is null when
    // there is no Location.
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next);
    if (!IsFollowedRedirect(status) || next == nullptr) return response;
    // hop 0 is the first request, so eight redirects are followed and a ninth redirect answer
    // fails.
    if (hop + 1 > kMaxRedirects) {
      return Failed(std::move(response), TransferFailure::kTooManyRedirects, {});
    }
    url = next;
    const std::string target = Origin(url);
    // The scheme counts too, so an https-to-http redirect on the same host is refused as well.
    if (target != origin) {
      return Failed(std::move(response), TransferFailure::kRedirectToOtherHost,
                    target.empty() ? "an unreadable address" : target);
    }
  }
}

}  // namespace pellanor
