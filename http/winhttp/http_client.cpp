#include "http/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>

#include "http/http_fields.h"
#include "http/response_head.h"
#include "http/winhttp/internet_handle.h"
#include "http/winhttp/request_target.h"
#include "http/winhttp/winhttp_cause.h"
#include "http/winhttp/winhttp_text.h"
#include "platform/ascii_text.h"
#include "platform/code_page.h"
#include "platform/windows/utf16_text.h"

namespace http {

namespace {

// libcurl's limit in the other backend.
constexpr int kMostRedirects = 10;

// Every 3xx answer with a Location is a step on the way, as libcurl takes it (300, 304 and 305
// included); WinHTTP itself would follow only some of them, so it follows none.
bool IsFollowedRedirect(int status) {
  return status >= 300 && status < 400;
}

bool HasHeader(const CHttpRequest& request, std::string_view name) {
  return std::any_of(request.m_headers.begin(), request.m_headers.end(), [&](const auto& header) {
    return platform::EqualsIgnoringAsciiCase(header.first, name);
  });
}

// The method word as libcurl sends it: a body makes a request a POST and none a GET, unless the
// caller names another method.
std::string MethodWord(const CHttpRequest& request, bool sendsBody) {
  if (request.m_method != "GET" && request.m_method != "POST") {
    return request.m_method;
  }
  return sendsBody ? "POST" : "GET";
}

// The header lines after the ones WinHTTP writes itself (Host, User-Agent, Content-Length of a
// body): the same lines as libcurl sends, in its order.
std::wstring HeaderBlock(const CHttpRequest& request, bool sendsBody) {
  std::string block;
  if (!HasHeader(request, "Accept")) {
    block += "Accept: */*\r\n";
  }
  for (const auto& [name, value] : request.m_headers) {
    block += name + ": " + value + "\r\n";
  }
  if (sendsBody) {
    // A body of another method than POST gets its length too.
    block += "Content-Length: " + std::to_string(request.m_body->size()) + "\r\n";
    if (!HasHeader(request, "Content-Type")) {
      block += "Content-Type: application/x-www-form-urlencoded\r\n";
    }
  }
  return platform::AnsiToUtf16(block);
}

DWORD Milliseconds(std::chrono::seconds time) {
  return static_cast<DWORD>(std::clamp<std::chrono::seconds::rep>(time.count(), 0, INT_MAX / 1000) *
                            1000);
}

}  // namespace

// One request in flight: the WinHTTP handles of the step that gave the final response, and what
// that response's head said.
class CHttpResponse::CTransfer {
 public:
  CInternetHandle m_session;
  CInternetHandle m_connection;
  CInternetHandle m_request;

  CResponseHead m_head;
  BodyFraming m_framing = BodyFraming::UntilClose;

  std::uint64_t m_received = 0;
  bool m_ended = false;
  bool m_endConfirmed = false;
  std::optional<platform::CError> m_failure;

  // Sends one request of the chain to `url` (host as UTF-8, target as on the wire) and reads the
  // head of its answer.
  platform::CResult<bool> Send(const CHttpUrl& url, const CHttpRequest& request, bool sendsBody) {
    m_request.reset();
    m_connection.reset(WinHttpConnect(m_session.get(), platform::Utf8ToUtf16(url.m_host).c_str(),
                                      static_cast<INTERNET_PORT>(url.m_port), 0));
    if (!m_connection) {
      return WinHttpCause(GetLastError());
    }
    const std::string method = MethodWord(request, sendsBody);
    // The target is plain ASCII already, escaped as libcurl escapes it; WinHTTP must not escape it
    // a second time.
    m_request.reset(WinHttpOpenRequest(m_connection.get(), platform::AnsiToUtf16(method).c_str(),
                                       platform::Utf8ToUtf16(url.m_target).c_str(), L"HTTP/1.1",
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       (url.m_secure ? WINHTTP_FLAG_SECURE : 0) |
                                           WINHTTP_FLAG_ESCAPE_DISABLE |
                                           WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (!m_request) {
      return WinHttpCause(GetLastError());
    }
    // No cookie jar, no redirects and no log-in of WinHTTP's own: the other backend has none.
    DWORD features =
        WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
    // Wine fires a stall time-out only when it is set on the request, not on the session.
    const DWORD connect = Milliseconds(request.m_connectTimeout);
    const DWORD stall = Milliseconds(request.m_stallTimeout);
    if (!WinHttpSetOption(m_request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features,
                          sizeof features) ||
        !WinHttpSetTimeouts(m_request.get(), static_cast<int>(connect), static_cast<int>(connect),
                            static_cast<int>(stall), static_cast<int>(stall))) {
      return WinHttpCause(GetLastError());
    }
    // The wait for the head is a stall like any other; older systems lack the option.
    DWORD headWait = stall;
    WinHttpSetOption(m_request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait,
                     sizeof headWait);

    const std::wstring headers = HeaderBlock(request, sendsBody);
    if (!WinHttpAddRequestHeaders(m_request.get(), headers.c_str(),
                                  static_cast<DWORD>(headers.size()), WINHTTP_ADDREQ_FLAG_ADD)) {
      return WinHttpCause(GetLastError());
    }
    void* body = nullptr;
    DWORD bodySize = 0;
    if (sendsBody) {
      body = const_cast<char*>(request.m_body->data());
      bodySize = static_cast<DWORD>(request.m_body->size());
    }
    if (!WinHttpSendRequest(m_request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize,
                            bodySize, 0) ||
        !WinHttpReceiveResponse(m_request.get(), nullptr)) {
      return WinHttpCause(GetLastError());
    }
    if (auto head = ReadHead(); !head) {
      return head.error();
    }
    m_framing = FramingOf(m_head, method);
    return true;
  }

  // The length that the final head announces: none for a chunked body, none for a value that is
  // not a length.
  std::optional<std::uint64_t> ContentLength() const {
    if (!m_head.Values("Transfer-Encoding").empty()) {
      return std::nullopt;
    }
    return AnnouncedContentLength(m_head.Values("Content-Length")).Length();
  }

 private:
  // The status and fields of the head just received. The status comes as a number, so that no
  // conversion stands between it and the caller; the fields and the reason phrase from the head's
  // bytes, which WinHTTP widened by the machine's ANSI code page.
  platform::CResult<bool> ReadHead() {
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!WinHttpQueryHeaders(m_request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
      return WinHttpCause(GetLastError());
    }
    DWORD size = 0;
    WinHttpQueryHeaders(m_request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                        WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(m_request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                             WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return WinHttpCause(GetLastError());
    }
    text.resize(size / sizeof(wchar_t));
    auto head = BytesFromHeadText(text, GetACP());
    if (!head) {
      return head.error();
    }
    m_head = ParseResponseHead(*head);
    m_head.m_status = static_cast<int>(status);
    return true;
  }
};

CHttpResponse::CHttpResponse(std::unique_ptr<CTransfer> transfer)
    : m_transfer(std::move(transfer)) {}
CHttpResponse::~CHttpResponse() = default;
CHttpResponse::CHttpResponse(CHttpResponse&&) noexcept = default;
CHttpResponse& CHttpResponse::operator=(CHttpResponse&&) noexcept = default;

int CHttpResponse::StatusCode() const {
  return m_transfer->m_head.m_status;
}

const std::string& CHttpResponse::ReasonPhrase() const {
  return m_transfer->m_head.m_reason;
}

std::vector<std::string> CHttpResponse::HeaderValues(std::string_view name) const {
  return m_transfer->m_head.Values(name);
}

std::optional<std::uint64_t> CHttpResponse::ContentLength() const {
  return m_transfer->ContentLength();
}

platform::CResult<std::size_t> CHttpResponse::ReadBody(char* buffer, std::size_t size) {
  CTransfer& transfer = *m_transfer;
  std::size_t count = 0;
  while (count < size && !transfer.m_ended && !transfer.m_failure) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - count, 1u << 30));
    DWORD received = 0;
    if (!WinHttpReadData(transfer.m_request.get(), buffer + count, wanted, &received)) {
      transfer.m_failure = WinHttpCause(GetLastError());
      break;
    }
    if (received == 0) {
      // WinHTTP ends a body quietly when the connection closes early: the announced length tells
      // a cut body from a whole one.
      transfer.m_ended = true;
      const std::optional<std::uint64_t> expected =
          transfer.m_framing == BodyFraming::Length ? transfer.ContentLength() : std::nullopt;
      if (expected && transfer.m_received < *expected) {
        transfer.m_failure =
            ClientCause(HttpFailure::CutShort, "the connection closed after " +
                                                   std::to_string(transfer.m_received) + " of " +
                                                   std::to_string(*expected) + " body bytes");
        break;
      }
      // A chunked body is not confirmed by its end here. Wine 8.0's WinHTTP ends a chunked body
      // cut short just as it ends a whole one: it takes the connection's close for the last
      // chunk and reports no error. Windows documents ERROR_WINHTTP_CONNECTION_ERROR for a read
      // whose connection was terminated, which a failed WinHttpReadData above keeps as the
      // body's failure. Once Wine reports the cut, count a chunked end as confirmed and let
      // ClientChecksTheLastChunk (tests/http/http_client_winhttp_test.cpp) answer true.
      transfer.m_endConfirmed =
          transfer.m_framing == BodyFraming::None || transfer.m_framing == BodyFraming::Length;
      break;
    }
    count += received;
    transfer.m_received += received;
  }
  if (count > 0) {
    return count;
  }
  if (transfer.m_failure) {
    return *transfer.m_failure;
  }
  return std::size_t{0};
}

bool CHttpResponse::EndIsConfirmed() const {
  return m_transfer->m_ended && !m_transfer->m_failure && m_transfer->m_endConfirmed;
}

platform::CResult<CHttpResponse> SendHttpRequest(const CHttpRequest& request) {
  auto transfer = std::make_unique<CHttpResponse::CTransfer>();
  const std::wstring agent = platform::AnsiToUtf16(
      request.m_userAgent.empty() ? kDefaultHttpUserAgent : request.m_userAgent);
  // The proxy the user set for the system; systems before Windows 8.1 know only WinHTTP's own.
  transfer->m_session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!transfer->m_session) {
    transfer->m_session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!transfer->m_session) {
    platform::CError cause = WinHttpCause(GetLastError());
    return HttpFailureCause(HttpFailure::Unavailable, cause.m_detail);
  }

  CHttpUrl url = request.m_url;
  url.m_host = platform::AnsiToUtf8(url.m_host);
  url.m_target = WireTarget(platform::AnsiToUtf8(url.m_target));
  bool sendsBody = request.m_body.has_value();
  for (int redirects = 0;; ++redirects) {
    if (auto sent = transfer->Send(url, request, sendsBody); !sent) {
      return sent.error();
    }
    const std::vector<std::string> locations = transfer->m_head.Values("Location");
    if (!IsFollowedRedirect(transfer->m_head.m_status) || locations.empty() ||
        locations[0].empty()) {
      break;
    }
    if (redirects == kMostRedirects) {
      return ClientCause(HttpFailure::TooManyRedirects,
                         "more than " + std::to_string(kMostRedirects) + " redirects");
    }
    std::optional<CHttpUrl> next = ResolveLocation(url, locations[0]);
    if (!next) {
      return ClientCause(HttpFailure::BadAddress, "a redirect to " + locations[0]);
    }
    next->m_target = WireTarget(next->m_target);
    // As libcurl does (and browsers): the body of a POST is dropped after a 301, 302 or 303, and
    // the request goes on as a GET.
    const int status = transfer->m_head.m_status;
    if (status == 301 || status == 302 || status == 303) {
      sendsBody = false;
    }
    url = std::move(*next);
  }
  return CHttpResponse(std::move(transfer));
}

}  // namespace http
