#include "exchange/form_post.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "tests/exchange/network_failures.h"
#include "tests/support/test_http_server.h"

namespace {

std::string Ansi(const std::string& utf8) {
  return platform::Utf8ToAnsi(utf8);
}

TEST(FormBody, FieldsAreSplitEncodedAndOrdered) {
  struct Case {
    std::string fields;  // windows-1251
    std::string body;
  };
  const Case kCases[] = {
      {"b=2&a=1", "a=1&b=2"},
      {"B=2&a=1", "a=1&B=2"},
      {"a=1&a=2", "a=1&a=2"},
      {"b=1&A=2&a=3&B=4", "A=2&a=3&b=1&B=4"},  // equal names keep the page's order
      {"&&x=1&&&y=&z", "x=1&y="},
      {"=x&a=1&=", "a=1"},
      {"q=a%20b=c", "q=a%20b=c"},
      {"order[id]=5", "order%5Bid%5D=5"},
      {"first name=Ann", "first+name=Ann"},
      {"a-b_c.d*e~=1", "a%2Db%5Fc%2Ed%2Ae%7E=1"},
      {"Z=1&_=2", "%5F=2&Z=1"},                  // "_" sorts before the letters taken in lower case
      {Ansi("я=1&a=2&Ж=3"), "a=2&%C6=3&%FF=1"},  // bytes compare unsigned, Cyrillic keeps case
      {Ansi("имя=Иван"), "%E8%EC%FF=" + Ansi("Иван")},  // the value goes as written
      {std::string("a=1\0&b=2", 8), "a=1"},             // the text ends at its first zero byte
      {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FormBody(SplitFormFields(c.fields)), c.body) << platform::AnsiToUtf8(c.fields);
  }
}

class FormPost : public testing::Test {
 protected:
  CTestHttpServer m_server;
};

TEST_F(FormPost, SendsTheFormAsTheServerShouldSeeIt) {
  const std::string url = m_server.Url("/status/200?body=" + std::string("%D0%BE%D0%BA"));
  EXPECT_EQ(NetSendPost(url, "b=2&first name=" + Ansi("Ив%20ан") + "&a=1"), Ansi("ок"));
  EXPECT_EQ(NetSendPost(m_server.Url("/status/200"), ""), "status body");
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["request_line"], "POST /status/200?body=%D0%BE%D0%BA HTTP/1.1");
  EXPECT_EQ(HeaderValue(requests[0], "User-Agent"), "Kestrane");
  EXPECT_EQ(HeaderValue(requests[0], "Cache-Control"), "no-cache");
  EXPECT_EQ(HeaderValue(requests[0], "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(HeaderValue(requests[0], "Host"), "127.0.0.1:" + std::to_string(m_server.Port()));
  const std::string body = "a=1&b=2&first+name=" + Ansi("Ив%20ан");
  EXPECT_EQ(RequestBody(requests[0]), body);
  EXPECT_EQ(HeaderValue(requests[0], "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(requests[1]["request_line"], "POST /status/200 HTTP/1.1");
  EXPECT_EQ(HeaderValue(requests[1], "Content-Length"), "0");
  EXPECT_EQ(RequestBody(requests[1]), "");
}

TEST_F(FormPost, OnlyStatus200GivesTheBody) {
  struct Case {
    std::string target;
    std::string result;
  };
  const Case kCases[] = {
      {"/status/200?body=fine", "fine"},
      {"/status/201?body=created", ""},
      {"/status/204?body=", ""},
      {"/status/404?body=missing", ""},
      {"/status/500?body=broken", ""},
      {"/status/200?body=", ""},
      // Redirects are followed; the form then goes on as a GET, as browsers do.
      {"/redirect/302?to=/status/200%3Fbody%3Dmoved", "moved"},
      {"/redirect/302?to=/status/404", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NetSendPost(m_server.Url(c.target), "a=1"), c.result) << c.target;
  }
}

TEST_F(FormPost, ALongCyrillicBodyArrivesWhole) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) {
    text += "Ответ сервера, строка " + std::to_string(i) + "; ёЁ№\r\n";
  }
  m_server.AddFile("answer.txt", text);
  for (const char* options : {"", "?chunked=1", "?no_length=1"}) {
    EXPECT_EQ(NetSendPost(m_server.Url(std::string("/files/answer.txt") + options), "x=1"),
              Ansi(text))
        << options;
  }
  // A body cut short, or whose length cannot be read, is a failure, not a shorter text.
  for (const char* options : {"?drop_after=20000", "?fake_length=99999999999999999999",
                              "?fake_length=4x", "?fake_length=900000"}) {
    EXPECT_EQ(NetSendPost(m_server.Url(std::string("/files/answer.txt") + options), "x=1"), "")
        << options;
  }
  // A body past the limit is dropped whole, with or without a length.
  const std::size_t size = text.size();
  for (const char* options : {"", "?chunked=1", "?no_length=1"}) {
    const std::string url = m_server.Url(std::string("/files/answer.txt") + options);
    EXPECT_EQ(NetSendPost(url, "x=1", size), Ansi(text)) << options;
    EXPECT_EQ(NetSendPost(url, "x=1", size - 1), "") << options;
  }
}

TEST(FormPostFailures, NoAnswerGivesTheEmptyString) {
  CTestHttpServer untrusted(CTestHttpServer::Tls::SelfSigned);
  EXPECT_EQ(NetSendPost(untrusted.Url("/status/200?body=secret"), "a=1"), "");
  EXPECT_TRUE(untrusted.Requests().empty());
  for (const auto& c : UnreachableUrls()) {
    EXPECT_EQ(NetSendPost(c.url, "a=1"), "") << c.label;
  }
}

}  // namespace
