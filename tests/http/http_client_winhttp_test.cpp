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

}  // namespace

// WinHTTP under Wine 8.0 ends a chunked body cut short as quietly as a whole one (it takes the
// connection's close for the last chunk), so the client confirms no chunked end. Windows
// documents ERROR_WINHTTP_CONNECTION_ERROR for a read whose connection was terminated; the shared
// test takes that failure too. Answer true once Wine reports the cut and the client counts a
// chunked end as confirmed again.
bool ClientChecksTheLastChunk() {
  return false;
}
