#include "http/response_head.h"

#include <gtest/gtest.h>

namespace {

using http::BodyFraming;
using http::CResponseHead;
using http::ParseResponseHead;
using http::ParseStatusLine;

TEST(ResponseHead, StatusLinesGiveTheirCodeAndTheReasonAsSent) {
  struct Case {
    const char* line;
    std::optional<int> status;
    const char* reason;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n", 200, "OK"},
      {"HTTP/1.0 404 Not Found", 404, "Not Found"},
      {"HTTP/1.1 500 ", 500, ""},
      {"HTTP/1.1 204", 204, ""},
      // The reason phrase is bytes, whatever they are.
      {"HTTP/1.1 200 \xC3\xEE\xF2\xEE\xE2\xEE\r\n", 200, "\xC3\xEE\xF2\xEE\xE2\xEE"},
      {"HTTP/1.1 200  two  spaces", 200, " two  spaces"},
      {"HTTP/1.1 2000 OK", std::nullopt, ""},
      {"HTTP/1.1 20 OK", std::nullopt, ""},
      {"HTTP/1.1 099 Low", std::nullopt, ""},
      {"HTTP/1.1 abc OK", std::nullopt, ""},
      {"HTTP/1.1", std::nullopt, ""},
      {"HTTP/ 200 OK", std::nullopt, ""},
      {"HTTP/x: 200 OK", std::nullopt, ""},
      {"HTTP/2 200", 200, ""},
      {"ICY 200 OK", std::nullopt, ""},
      {"Content-Type: text/plain", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto status = ParseStatusLine(c.line);
    ASSERT_EQ(status.has_value(), c.status.has_value()) << c.line;
    if (status) {
      EXPECT_EQ(status->m_status, *c.status) << c.line;
      EXPECT_EQ(status->m_reason, c.reason) << c.line;
    }
  }
}

TEST(ResponseHead, TheLastHeadCountsWithItsFieldsTrimmed) {
  // An interim answer and a redirect before the final head, as libcurl hands them line by line
  // and as WinHTTP's raw head gives the last one.
  const CResponseHead head = ParseResponseHead(
      "HTTP/1.1 100 Continue\r\n\r\n"
      "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n"
      "HTTP/1.1 206 Partial Content\r\n"
      "Content-Range:   bytes 5-9/10 \t\r\n"
      "etag: \"a\"\n"
      "ETag:\"b\"\r\n"
      "no colon here\r\n"
      ": no name\r\n"
      "X-Empty:\r\n\r\n");
  EXPECT_EQ(head.m_status, 206);
  EXPECT_EQ(head.m_reason, "Partial Content");
  EXPECT_EQ(head.Values("content-range"), std::vector<std::string>{"bytes 5-9/10"});
  EXPECT_EQ(head.Values("ETAG"), (std::vector<std::string>{"\"a\"", "\"b\""}));
  EXPECT_EQ(head.Values("X-Empty"), std::vector<std::string>{""});
  EXPECT_TRUE(head.Values("Location").empty()) << "a redirect's fields are not the final head's";
  EXPECT_EQ(head.m_fields.size(), 4u);
}

TEST(ResponseHead, FramingSaysWhatEndsTheBody) {
  struct Case {
    const char* what;
    const char* head;
    const char* method;
    BodyFraming framing;
  } cases[] = {
      {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n", "GET", BodyFraming::Length},
      {"lengths that agree", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3\r\n", "GET",
       BodyFraming::Length},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", "POST",
       BodyFraming::Chunked},
      {"chunked last of several codings, any case",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n", "GET", BodyFraming::Chunked},
      {"chunked outranks a length",
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n", "GET",
       BodyFraming::Chunked},
      {"a coding that is not chunked last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n", "GET",
       BodyFraming::UntilClose},
      {"no length", "HTTP/1.1 200 OK\r\n", "GET", BodyFraming::UntilClose},
      {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n", "GET",
       BodyFraming::UntilClose},
      {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n",
       "GET", BodyFraming::UntilClose},
      {"an answer to HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n", "HEAD", BodyFraming::None},
      {"204", "HTTP/1.1 204 No Content\r\n", "GET", BodyFraming::None},
      {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n", "GET", BodyFraming::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http::FramingOf(ParseResponseHead(c.head), c.method), c.framing) << c.what;
  }
}

}  // namespace
