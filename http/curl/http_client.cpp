#include "http/http_client.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "http/curl/curl_cause.h"
#include "http/curl/curl_library.h"
#include "http/http_failure.h"
#include "http/percent_encoding.h"
#include "http/response_head.h"
#include "platform/code_page.h"

namespace http {

namespace {

struct CCurlEasyDeleter {
  decltype(&::curl_easy_cleanup) m_cleanup;
  void operator()(CURL* easy) const { m_cleanup(easy); }
};
struct CCurlMultiDeleter {
  decltype(&::curl_multi_cleanup) m_cleanup;
  void operator()(CURLM* multi) const { m_cleanup(multi); }
};
struct CCurlListDeleter {
  decltype(&::curl_slist_free_all) m_free;
  void operator()(curl_slist* list) const { m_free(list); }
};

// Body bytes held for the reader before the transfer is paused; a reader that waits for more
// raises the limit to what it waits for.
constexpr std::size_t kBodyBufferLimit = 256 * 1024;

// libcurl follows the Location of every 3xx answer (300, 304 and 305 included), so each of
// them is only a step on the way to the final answer.
bool IsFollowedRedirect(int status) {
  return status >= 300 && status < 400;
}

}  // namespace

// One request in flight: the libcurl handles, the head as it arrives and the body bytes received
// but not yet read. It lives at a fixed address because libcurl's callbacks point at it.
class CHttpResponse::CTransfer {
 public:
  explicit CTransfer(const CCurlLibrary& curl) : m_curl(curl) {}

  const CCurlLibrary& m_curl;
  std::unique_ptr<CURLM, CCurlMultiDeleter> m_multi{m_curl.m_multiInit(), {m_curl.m_multiCleanup}};
  std::unique_ptr<CURL, CCurlEasyDeleter> m_easy{m_curl.m_easyInit(), {m_curl.m_easyCleanup}};
  std::unique_ptr<curl_slist, CCurlListDeleter> m_headers{nullptr, {m_curl.m_slistFreeAll}};
  std::string m_requestBody;
  bool m_attached = false;

  std::string m_method;
  // The head being received (the final response's once it is complete).
  CResponseHead m_head;
  bool m_headComplete = false;

  bool m_done = false;
  CURLcode m_result = CURLE_OK;

  std::string m_received;
  std::size_t m_readOffset = 0;
  // The reader's current request, and whether libcurl holds body bytes back because the
  // buffer was full: a reader slower than the network must not pull the whole body into memory.
  std::size_t m_wanted = 0;
  bool m_paused = false;

  ~CTransfer() {
    if (m_attached) {
      m_curl.m_multiRemoveHandle(m_multi.get(), m_easy.get());
    }
  }

  std::size_t Buffered() const { return m_received.size() - m_readOffset; }

  // Lets libcurl work until `satisfied()` holds or the transfer has ended.
  template <typename Predicate>
  void Drive(Predicate satisfied) {
    while (!m_done && !satisfied()) {
      if (m_paused) {
        // Resuming hands the held bytes to OnBody at once.
        m_paused = false;
        m_curl.m_easyPause(m_easy.get(), CURLPAUSE_CONT);
        if (satisfied()) {
          break;
        }
      }
      int running = 0;
      if (m_curl.m_multiPerform(m_multi.get(), &running) != CURLM_OK) {
        Finish(CURLE_FAILED_INIT);
        break;
      }
      int queued = 0;
      while (CURLMsg* message = m_curl.m_multiInfoRead(m_multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
          Finish(message->data.result);
        }
      }
      if (m_done || satisfied()) {
        break;
      }
      int ready = 0;
      m_curl.m_multiPoll(m_multi.get(), nullptr, 0, 1000, &ready);
    }
  }

  void Finish(CURLcode result) {
    m_done = true;
    m_result = result;
  }

  // Why the transfer ended without what the caller waits for. A transfer that ended "well"
  // before its head was complete (or before the body the caller was promised) got an answer that
  // is no answer.
  platform::CError Cause() const {
    return CurlCause(m_result != CURLE_OK ? m_result : CURLE_GOT_NOTHING);
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<CTransfer*>(self)->TakeHeaderLine(std::string_view(data, size * count));
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CTransfer*>(self);
    transfer->m_headComplete = true;
    if (transfer->Buffered() >= std::max(transfer->m_wanted, kBodyBufferLimit)) {
      // libcurl keeps these bytes and offers them again once the transfer is resumed.
      transfer->m_paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    transfer->Append(data, size * count);
    return size * count;
  }

 private:
  // libcurl hands every header line of every response, redirects and interim answers included;
  // the head of interest is the one after which no further response follows.
  void TakeHeaderLine(std::string_view line) {
    if (line == "\r\n" || line == "\n") {
      const int status = m_head.m_status;
      const bool interim = status >= 100 && status < 200;
      const bool redirected = IsFollowedRedirect(status) && !m_head.Values("Location").empty();
      if (!interim && !redirected) {
        m_headComplete = true;
      }
      return;
    }
    m_head.TakeLine(line);
  }

  void Append(const char* data, std::size_t size) {
    if (m_readOffset == m_received.size()) {
      m_received.clear();
      m_readOffset = 0;
    } else if (m_readOffset > (1u << 20)) {
      m_received.erase(0, m_readOffset);
      m_readOffset = 0;
    }
    m_received.append(data, size);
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
  curl_off_t length = -1;
  if (m_transfer->m_curl.m_easyGetinfo(m_transfer->m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                       &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

platform::CResult<std::size_t> CHttpResponse::ReadBody(char* buffer, std::size_t size) {
  CTransfer& transfer = *m_transfer;
  transfer.m_wanted = size;
  transfer.Drive([&] { return transfer.Buffered() >= size; });
  std::size_t count = std::min(size, transfer.Buffered());
  if (count > 0) {
    std::memcpy(buffer, transfer.m_received.data() + transfer.m_readOffset, count);
    transfer.m_readOffset += count;
    return count;
  }
  if (transfer.m_done && transfer.m_result == CURLE_OK) {
    return std::size_t{0};
  }
  return transfer.Cause();
}

// libcurl fails a body cut short of its Content-Length or of its last chunk; only a body that
// the connection's close ends is taken on trust.
bool CHttpResponse::EndIsConfirmed() const {
  const CTransfer& transfer = *m_transfer;
  return transfer.m_done && transfer.m_result == CURLE_OK && transfer.Buffered() == 0 &&
         FramingOf(transfer.m_head, transfer.m_method) != BodyFraming::UntilClose;
}

platform::CResult<CHttpResponse> SendHttpRequest(const CHttpRequest& request) {
  const CCurlLibrary* loaded = LoadCurlLibrary();
  if (loaded == nullptr) {
    platform::CError cause =
        HttpFailureCause(HttpFailure::Unavailable, "libcurl: libcurl cannot be loaded");
    cause.m_operation = "dlopen";
    cause.m_subject = kCurlLibraryName;
    return cause;
  }
  const CCurlLibrary& curl = *loaded;
  auto transfer = std::make_unique<CHttpResponse::CTransfer>(curl);
  CURL* easy = transfer->m_easy.get();
  if (!easy || !transfer->m_multi) {
    return CurlCause(CURLE_FAILED_INIT);
  }
  const CHttpUrl& url = request.m_url;
  std::string address = std::string(url.m_secure ? "https://" : "http://") +
                        platform::AnsiToUtf8(url.m_host) + ":" + std::to_string(url.m_port) +
                        PercentEncode(platform::AnsiToUtf8(url.m_target));
  curl.m_easySetopt(easy, CURLOPT_URL, address.c_str());
  curl.m_easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.m_easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.m_easySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl.m_easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl.m_easySetopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl.m_easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl.m_easySetopt(easy, CURLOPT_CONNECTTIMEOUT,
                    static_cast<long>(request.m_connectTimeout.count()));
  curl.m_easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.m_easySetopt(easy, CURLOPT_LOW_SPEED_TIME,
                    static_cast<long>(request.m_stallTimeout.count()));
  curl.m_easySetopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl.m_easySetopt(
      easy, CURLOPT_USERAGENT,
      request.m_userAgent.empty() ? kDefaultHttpUserAgent : request.m_userAgent.c_str());

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.m_headers) {
    headers = curl.m_slistAppend(headers, (name + ": " + value).c_str());
  }
  // No "Expect: 100-continue" round trip before a large body.
  headers = curl.m_slistAppend(headers, "Expect:");
  transfer->m_headers.reset(headers);
  curl.m_easySetopt(easy, CURLOPT_HTTPHEADER, headers);

  if (request.m_body) {
    transfer->m_requestBody = *request.m_body;
    curl.m_easySetopt(easy, CURLOPT_POST, 1L);
    curl.m_easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(transfer->m_requestBody.size()));
    curl.m_easySetopt(easy, CURLOPT_POSTFIELDS, transfer->m_requestBody.data());
  } else {
    curl.m_easySetopt(easy, CURLOPT_HTTPGET, 1L);
  }
  transfer->m_method = request.m_body ? "POST" : "GET";
  if (request.m_method != "GET" && request.m_method != "POST") {
    curl.m_easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.m_method.c_str());
    transfer->m_method = request.m_method;
  }

  curl.m_easySetopt(easy, CURLOPT_HEADERFUNCTION, &CHttpResponse::CTransfer::OnHeader);
  curl.m_easySetopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl.m_easySetopt(easy, CURLOPT_WRITEFUNCTION, &CHttpResponse::CTransfer::OnBody);
  curl.m_easySetopt(easy, CURLOPT_WRITEDATA, transfer.get());

  if (curl.m_multiAddHandle(transfer->m_multi.get(), easy) != CURLM_OK) {
    return CurlCause(CURLE_FAILED_INIT);
  }
  transfer->m_attached = true;
  CHttpResponse::CTransfer& running = *transfer;
  running.Drive([&] { return running.m_headComplete; });
  if (!running.m_headComplete) {
    return running.Cause();
  }
  return CHttpResponse(std::move(transfer));
}

}  // namespace http
