#include "downloader/body_end_check.h"

#include "http/http_client.h"

CBodyEndCheck CheckBodyEnd(const http::CHttpUrl& url, std::uint64_t size,
                           const std::optional<std::string>& validator,
                           std::chrono::seconds stallTimeout) {
  // Without a validator a 206 could continue another version of the file than the one received.
  if (!validator) {
    return {BodyEndVerdict::Unknown, "the server gives no validator to ask it with"};
  }
  http::CHttpRequest request;
  request.m_url = url;
  request.m_headers = {{"Accept", "*/*"},
                       {"Cache-Control", "no-cache"},
                       {"Range", "bytes=" + std::to_string(size) + "-"},
                       {"If-Range", *validator}};
  request.m_stallTimeout = stallTimeout;
  auto answer = http::SendHttpRequest(request);
  if (!answer) {
    return {BodyEndVerdict::Unknown, "asking for the rest failed: " + answer.error().Describe()};
  }
  const int status = answer->StatusCode();
  if (status == 206) {
    return {BodyEndVerdict::CutShort, "the body ended with the connection's close after byte " +
                                          std::to_string(size) + ", and the file goes on"};
  }
  if (status == 416) {
    const auto ranges = answer->HeaderValues("Content-Range");
    if (ranges.empty() || ranges[0] == "bytes */" + std::to_string(size)) {
      return {BodyEndVerdict::Confirmed, {}};
    }
    return {BodyEndVerdict::Unknown, "the server's 416 names a size of \"" + ranges[0] + "\""};
  }
  return {BodyEndVerdict::Unknown,
          "asked for the rest, the server answered with status " + std::to_string(status)};
}
