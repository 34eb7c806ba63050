#include "http/http_client.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "http/curl/curl_cause.h"
#include "http/curl/curl_library.h"
#include "http/http_failure.h"
#include "platform/ascii_text.h"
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

// Bytes that libcurl will not take raw in a URL (white space, controls) and every byte of a
// non-ASCII character are sent percent-encoded; everything else as written.
std::string EncodeTarget(const std::string& target) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char byte : platform::AnsiToUtf8(target)) {
    if (byte <= 0x20 || byte >= 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += static_cast<char>(byte);
    }
  }
  return encoded;
}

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

  int m_status = 0;
  std::string m_reason;
  // Header lines of the head being received (of the final response once it is complete), as
  // name and value with the white space around the value removed.
  std::vector<std::pair<std::string, std::string>> m_fields;
  bool m_blockHasLocation = false;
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
    if (line.substr(0, 5) == "HTTP/") {
      std::size_t codeStart = line.find(' ');
      if (codeStart == std::string_view::npos) {
        return;
      }
      std::string_view rest = line.substr(codeStart + 1);
      m_status = 0;
      std::size_t i = 0;
      for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        m_status = m_status * 10 + (rest[i] - '0');
      }
      rest.remove_prefix(i);
      if (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
      }
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) {
        rest.remove_suffix(1);
      }
      m_reason = std::string(rest);
      m_blockHasLocation = false;
      m_fields.clear();
    } else if (line == "\r\n" || line == "\n") {
      bool interim = m_status >= 100 && m_status < 200;
      bool redirected = m_blockHasLocation && IsFollowedRedirect(m_status);
      if (!interim && !redirected) {
        m_headComplete = true;
      }
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view name = line.substr(0, colon);
      std::string_view value = line.substr(colon + 1);
      const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
      while (!value.empty() && blank(value.front())) {
        value.remove_prefix(1);
      }
      while (!value.empty() && blank(value.back())) {
        value.remove_suffix(1);
      }
      if (platform::EqualsIgnoringAsciiCase(name, "location")) {
        m_blockHasLocation = true;
      }
      m_fields.emplace_back(std::string(name), std::string(value));
    }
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
  return m_transfer->m_status;
}

const std::string& CHttpResponse::ReasonPhrase() const {
  return m_transfer->m_reason;
}

std::vector<std::string> CHttpResponse::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [fieldName, value] : m_transfer->m_fields) {
    if (platform::EqualsIgnoringAsciiCase(fieldName, name)) {
      values.push_back(value);
    }
  }
  return values;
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
                        EncodeTarget(url.m_target);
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
  if (request.m_method != "GET" && request.m_method != "POST") {
    curl.m_easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.m_method.c_str());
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
