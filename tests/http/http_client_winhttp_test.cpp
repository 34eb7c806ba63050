#include <gtest/gtest.h>
#include <windows.h>
#include <winhttp.h>

#include "http/http_client.h"
#include "tests/support/test_http_server.h"

namespace {

// The log keeps the library's own words for a failure: the system's text for WinHTTP's code, or
// the code's name where the system has none (as under Wine), and the code itself.
TEST(HttpClientWinHttp, ACauseCarriesWinHttpsWords) {
  http::CHttpRequest closedPort;
  closedPort.m_url = {false, "127.0.0.1", ClosedLocalPort(), "/"};
  auto refused = http::SendHttpRequest(closedPort);
  ASSERT_FALSE(refused);
  const std::string words = refused.error().Describe();
  EXPECT_EQ(words.rfind("WinHTTP: ", 0), 0u) << words;
  const std::string code = " (" + std::to_string(ERROR_WINHTTP_CANNOT_CONNECT) + ")";
  ASSERT_GT(words.size(), code.size() + 9) << words;
  EXPECT_EQ(words.substr(words.size() - code.size()), code) << words;
}

// WinHTTP under Wine 8.0 ends a chunked body cut short as quietly as a whole one (it takes the
// connection's close for the last chunk), so no chunked end counts as confirmed here. Windows
// documents ERROR_WINHTTP_CONNECTION_ERROR for a read whose connection was terminated: there the
// cut one fails instead, which this test accepts too. Expect a confirmed whole body once Wine
// reports the cut.
TEST(HttpClientWinHttp, NoChunkedEndIsTakenOnTrust) {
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
    if (!read) {
      EXPECT_TRUE(cut) << read.error().Describe();
      EXPECT_EQ(http::HttpFailureKind(read.error()), http::HttpFailure::CutShort);
    }
    EXPECT_FALSE(response->EndIsConfirmed());
  }
}

}  // namespace
