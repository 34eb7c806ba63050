#include "exchange/url_check.h"

#include "common/convert_charset.h"
#include "http/http_client.h"
#include "platform/narrow_string.h"

std::string NetCheckUrl(const std::string& url) {
  // A URL without a host or with a bad port fails here, before any network traffic.
  auto parts = http::SplitHttpUrl(platform::NarrowString(url));
  if (!parts) {
    return {};
  }
  http::CHttpRequest request;
  request.m_method = "GET";
  request.m_url = std::move(*parts);
  // No agent name is set: the client's own default goes out.
  request.m_headers = {{"Cache-Control", "no-cache"}};
  auto response = http::SendHttpRequest(request);
  if (!response) {
    return {};
  }
  return ConvertCharset(kCharsetUtf8, response->ReasonPhrase(), kCharsetWindows1251);
}
