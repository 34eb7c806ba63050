#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http_failure.h"
#include "http/http_url.h"
#include "platform/result.h"

// The HTTP client that both programs use, over the system's HTTP library (libcurl on Linux, in
// http/curl/): HTTP/1.1 only (so that every answer has a reason phrase), redirects followed,
// certificates verified, the system's proxy settings (the usual proxy environment variables), a
// connect time-out and a stall time-out so that a dead server cannot hang the caller forever.
namespace http {

inline constexpr const char* kDefaultHttpUserAgent = "Folvaro-HttpClient/1.0";

struct CHttpRequest {
  std::string m_method = "GET";
  CHttpUrl m_url;
  std::string m_userAgent;  // empty: kDefaultHttpUserAgent
  // Added to the request as given, in this order (windows-1251 text is sent as its bytes).
  std::vector<std::pair<std::string, std::string>> m_headers;
  // Sent after the head with its exact Content-Length when set (an empty body gives length 0).
  std::optional<std::string> m_body;
  std::chrono::seconds m_connectTimeout{30};
  // A transfer that moves no byte for this long fails.
  std::chrono::seconds m_stallTimeout{60};
};

// The final response of a request (after redirects), from its head on. The body is read in
// pieces as the caller asks for it.
class CHttpResponse {
 public:
  ~CHttpResponse();
  CHttpResponse(CHttpResponse&&) noexcept;
  CHttpResponse& operator=(CHttpResponse&&) noexcept;

  int StatusCode() const;
  // The text after the status code in the status line, as the server sent it (bytes).
  const std::string& ReasonPhrase() const;
  // The values of every header of that name (case-blind) in the final head, in order, as sent.
  std::vector<std::string> HeaderValues(std::string_view name) const;
  // The Content-Length header as the library read it, when the response has one. A value it
  // cannot hold is absent here: check the header's text (HeaderValues) where that matters.
  std::optional<std::uint64_t> ContentLength() const;

  // Reads up to `size` body bytes, waiting until that many are in or the body has ended.
  // Returns 0 at the end of the body; the failure (http_failure.h) when the transfer failed (the
  // connection dropped, the body ended before its Content-Length or its last chunk, the stall
  // time-out): every read failure the library reports keeps its cause and is never an end. Bytes
  // that arrived before a failure are delivered first; the failure comes with the next call.
  platform::CResult<std::size_t> ReadBody(char* buffer, std::size_t size);

  // Whether the end of the body that ReadBody has reported (by returning 0) is one the body's
  // framing shows: its Content-Length reached, or its last chunk read where the system's library
  // checks that one comes (libcurl does; WinHTTP under Wine does not), or no body at all. False
  // for a body that only the connection's close ended: a cut looks the same, and the caller
  // decides what to trust.
  bool EndIsConfirmed() const;

  class CTransfer;

 private:
  friend platform::CResult<CHttpResponse> SendHttpRequest(const CHttpRequest& request);
  explicit CHttpResponse(std::unique_ptr<CTransfer> transfer);
  std::unique_ptr<CTransfer> m_transfer;
};

// Sends the request and waits for the head of the final response. The failure (http_failure.h)
// for anything before that: no connection, a name that does not resolve, a TLS or certificate
// failure, a send error, a time-out.
platform::CResult<CHttpResponse> SendHttpRequest(const CHttpRequest& request);

}  // namespace http
