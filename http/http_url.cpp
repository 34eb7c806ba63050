#include "http/http_url.h"

#include "platform/ascii_text.h"

namespace http {

std::optional<CHttpUrl> SplitHttpUrl(std::string_view url) {
  CHttpUrl parts;
  // A scheme is what stands before the first "://" when no "/", "?" or "#" comes earlier.
  std::size_t firstMark = url.find_first_of(":/?#");
  if (firstMark != std::string_view::npos && url.substr(firstMark, 3) == "://") {
    parts.m_secure = platform::EqualsIgnoringAsciiCase(url.substr(0, firstMark), "https");
    url.remove_prefix(firstMark + 3);
  }
  parts.m_port = parts.m_secure ? 443 : 80;

  std::size_t hostEnd = std::min(url.find_first_of(":/?#"), url.size());
  parts.m_host = std::string(url.substr(0, hostEnd));
  if (parts.m_host.empty()) {
    return std::nullopt;
  }
  url.remove_prefix(hostEnd);

  if (!url.empty() && url.front() == ':') {
    std::size_t portEnd = std::min(url.find_first_of("/?#"), url.size());
    std::string_view digits = url.substr(1, portEnd - 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    int port = 0;
    for (char digit : digits) {
      port = port * 10 + (digit - '0');
    }
    if (port > 65535) {
      return std::nullopt;
    }
    parts.m_port = port;
    url.remove_prefix(portEnd);
  }

  if (!url.empty() && url.front() == '/') {
    parts.m_target = std::string(url);
  } else if (!url.empty() && url.front() == '?') {
    parts.m_target = "/" + std::string(url);
  } else {
    parts.m_target = "/";
  }
  return parts;
}

}  // namespace http
