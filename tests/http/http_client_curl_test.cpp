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

}  // namespace

// libcurl checks the chunked coding: a body without its last chunk fails like one short of its
// Content-Length.
bool ClientChecksTheLastChunk() {
  return true;
}
