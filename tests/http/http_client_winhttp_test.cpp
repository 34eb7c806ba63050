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
