#include "exchange/url_check.h"

#include <gtest/gtest.h>

#include "http/http_client.h"
#include "platform/code_page.h"
#include "tests/exchange/network_failures.h"
#include "tests/support/test_http_server.h"

namespace {

TEST(UrlCheck, GivesTheReasonPhraseOfTheFinalAnswer) {
  CTestHttpServer server;
  struct Case {
    std::string target;
    std::string reason;  // windows-1251
  };
  const Case kCases[] = {
      {"/status/200", "OK"},
      {"/status/404", "Not Found"},
      {"/status/500", "Internal Server Error"},
      {"/status/201?reason=Made%20it", "Made it"},
      {"/status/200?reason=%D0%93%D0%BE%D1%82%D0%BE%D0%B2%D0%BE", platform::Utf8ToAnsi("Готово")},
      {"/status/200?reason=", ""},
      {"/redirect/302?to=/status/404", "Not Found"},
      {"/redirect/301?to=/redirect/307%3Fto%3D/status/200", "OK"},
      // Every 3xx with a Location is followed, so its own phrase is never the answer.
      {"/redirect/300?to=/status/404", "Not Found"},
      {"/redirect/305?to=/status/404", "Not Found"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NetCheckUrl(server.Url(c.target)), c.reason) << c.target;
  }
  auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0]["request_line"], "GET /status/200 HTTP/1.1");
  EXPECT_EQ(HeaderValue(requests[0], "Cache-Control"), "no-cache");
  EXPECT_EQ(HeaderValue(requests[0], "User-Agent"), http::kDefaultHttpUserAgent);
  EXPECT_EQ(HeaderValue(requests[0], "Content-Type"), "");
  EXPECT_EQ(RequestBody(requests[0]), "");
}

TEST(UrlCheck, NoAnswerGivesTheEmptyString) {
  CTestHttpServer untrusted(CTestHttpServer::Tls::SelfSigned);
  EXPECT_EQ(NetCheckUrl(untrusted.Url("/status/200")), "");
  EXPECT_TRUE(untrusted.Requests().empty());
  for (const auto& c : UnreachableUrls()) {
    EXPECT_EQ(NetCheckUrl(c.url), "") << c.label;
  }
}

}  // namespace
