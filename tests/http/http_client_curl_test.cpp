#include <curl/curl.h>
#include <gtest/gtest.h>

#include "http/http_client.h"
#include "tests/support/test_http_server.h"

namespace {

// The log keeps the library's own words for a failure.
TEST(HttpClientCurl, ACauseCarriesLibcurlsWords) {
  http::CHttpRequest closedPort;
  closedPort.m_url = {false, "127.0.0.1", ClosedLocalPort(), "/"};
  auto refused = http::SendHttpRequest(closedPort);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Describe(),
            std::string("libcurl: ") + curl_easy_strerror(CURLE_COULDNT_CONNECT));
}

// libcurl checks the chunked coding: the last chunk confirms a body's end, and its absence is a
// failure like a Content-Length not reached.
TEST(HttpClientCurl, TheLastChunkConfirmsTheEnd) {
  CTestHttpServer server;
  server.AddFile("d.bin", std::string(100000, 'c'));
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    http::CHttpRequest request;
    request.m_url = *http::SplitHttpUrl(
        server.Url(cut ? "/files/d.bin?chunked=1&drop_after=30000" : "/files/d.bin?chunked=1"));
    auto response = http::SendHttpRequest(request);
    ASSERT_TRUE(response);
    std::string buffer(200000, '\0');
    std::size_t total = 0;
    platform::CResult<std::size_t> read = std::size_t{0};
    while ((read = response->ReadBody(buffer.data() + total, buffer.size() - total)) && *read > 0) {
      total += *read;
    }
    EXPECT_EQ(total, cut ? 30000u : 100000u);
    EXPECT_EQ(read.has_value(), !cut);
    if (cut) {
      EXPECT_EQ(http::HttpFailureKind(read.error()), http::HttpFailure::CutShort);
    }
    EXPECT_EQ(response->EndIsConfirmed(), !cut);
  }
}

}  // namespace
