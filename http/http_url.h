#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace http {

// The parts of an HTTP URL that a request needs.
struct CHttpUrl {
  bool m_secure = false;  // TLS, default port 443
  std::string m_host;     // never empty
  int m_port = 80;
  std::string m_target;  // path and query as written, "/" at least
};

// Takes a URL (windows-1251 text) apart: an optional scheme ending in "://" ("https" in any
// letter case means TLS on port 443, every other scheme and none mean plain HTTP on port 80);
// the host, which must not be empty; an optional ":" port of one to five digits, at most 65535;
// the rest from the first "/" on as the target ("/" when nothing follows the host, "/" and the
// query when a query follows the host directly). Nullopt when the host is empty or the port bad.
std::optional<CHttpUrl> SplitHttpUrl(std::string_view url);

}  // namespace http
