#include "http/http_client.h"

#include <gtest/gtest.h>

#include "platform/ascii_text.h"
#include "tests/support/test_http_server.h"

// Whether the client fails a chunked body without its last chunk itself and confirms a whole
// one's end (in the per-library file: the library decides).
bool ClientChecksTheLastChunk();

namespace {

using http::CHttpRequest;
using http::CHttpUrl;
using http::HttpFailure;
using http::HttpFailureKind;
using http::SendHttpRequest;
using http::SplitHttpUrl;

TEST(SplitHttpUrl, TakesSchemeHostPortAndTarget) {
  struct Case {
    const char* url;
    std::optional<CHttpUrl> parts;
  } cases[] = {
      {"https://host/path?x=1", CHttpUrl{true, "host", 443, "/path?x=1"}},
      {"HTTPS://host", CHttpUrl{true, "host", 443, "/"}},
      {"http://host:8080", CHttpUrl{false, "host", 8080, "/"}},
      {"host/a/b", CHttpUrl{false, "host", 80, "/a/b"}},
      {"ftp://host/file", CHttpUrl{false, "host", 80, "/file"}},
      {"http://host?q=1", CHttpUrl{false, "host", 80, "/?q=1"}},
      {"https://host:8443/x", CHttpUrl{true, "host", 8443, "/x"}},
      {"http://host/p?u=http://other/", CHttpUrl{false, "host", 80, "/p?u=http://other/"}},
      {"http://host:65535/", CHttpUrl{false, "host", 65535, "/"}},
      {"http://host:65536/", std::nullopt},
      {"http://host:123456/", std::nullopt},
      {"http://host:/", std::nullopt},
      {"http://host:8o/", std::nullopt},
      {"http:///path", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parts = SplitHttpUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.url;
    if (parts) {
      EXPECT_EQ(parts->m_secure, c.parts->m_secure) << c.url;
      EXPECT_EQ(parts->m_host, c.parts->m_host) << c.url;
      EXPECT_EQ(parts->m_port, c.parts->m_port) << c.url;
      EXPECT_EQ(parts->m_target, c.parts->m_target) << c.url;
    }
  }
}

class HttpClient : public ::testing::Test {
 protected:
  CHttpRequest Get(const std::string& target) {
    CHttpRequest request;
    request.m_url = *SplitHttpUrl(m_server.Url(target));
    return request;
  }

  static std::string ReadAll(http::CHttpResponse& response, std::size_t piece = 51200) {
    std::string body;
    std::string buffer(piece, '\0');
    while (auto count = response.ReadBody(buffer.data(), buffer.size())) {
      if (*count == 0) {
        return body;
      }
      body.append(buffer.data(), *count);
    }
    return body + "<failed>";
  }

  CTestHttpServer m_server;
};

// How many headers of that name (case-blind) a logged request has.
int HeaderCount(const nlohmann::json& request, const std::string& name) {
  int count = 0;
  for (const auto& header : request["headers"]) {
    count += platform::EqualsIgnoringAsciiCase(header[0].get<std::string>(), name) ? 1 : 0;
  }
  return count;
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  return bytes;
}

TEST_F(HttpClient, ReadsTheBodyInPiecesThatWaitUntilFull) {
  std::string data = Pattern(300000);
  m_server.AddFile("data.bin", data);
  auto response = SendHttpRequest(Get("/files/data.bin"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(response->ReasonPhrase(), "OK");
  EXPECT_EQ(response->ContentLength(), 300000u);
  std::string buffer(51200, '\0');
  EXPECT_EQ(response->ReadBody(buffer.data(), buffer.size()), 51200u) << "a full piece";
  std::string body = buffer + ReadAll(*response);
  EXPECT_EQ(body, data);
  EXPECT_TRUE(response->EndIsConfirmed()) << "the Content-Length was reached";
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["request_line"], "GET /files/data.bin HTTP/1.1");
  EXPECT_EQ(HeaderValue(requests[0], "User-Agent"), http::kDefaultHttpUserAgent);
  EXPECT_EQ(HeaderValue(requests[0], "Accept"), "*/*");
}

TEST_F(HttpClient, SendsAddedHeadersAndABodyWithItsExactLength) {
  CHttpRequest request = Get("/status/200");
  request.m_userAgent = "Kestrane";
  request.m_headers = {{"Cache-Control", "no-cache"}, {"Range", "bytes=5-"}};
  request.m_body = std::string(3 << 20, 'b');
  auto response = SendHttpRequest(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(ReadAll(*response), "status body");
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(HeaderValue(requests[0], "User-Agent"), "Kestrane");
  EXPECT_EQ(HeaderValue(requests[0], "Cache-Control"), "no-cache");
  EXPECT_EQ(HeaderValue(requests[0], "Range"), "bytes=5-");
  EXPECT_EQ(HeaderValue(requests[0], "Content-Length"), std::to_string(3 << 20));
  EXPECT_EQ(HeaderCount(requests[0], "Content-Length"), 1);
  EXPECT_EQ(HeaderValue(requests[0], "Expect"), "");
  EXPECT_EQ(HeaderValue(requests[0], "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(RequestBody(requests[0]), *request.m_body);

  request.m_body = "";
  ASSERT_TRUE(SendHttpRequest(request));
  EXPECT_EQ(HeaderValue(m_server.Requests().back(), "Content-Length"), "0");
  EXPECT_EQ(HeaderCount(m_server.Requests().back(), "Content-Length"), 1);
}

TEST_F(HttpClient, StatusAndReasonOfTheFinalResponse) {
  m_server.AddFile("a.txt", "final");
  struct Case {
    std::string target;
    int status;
    std::string reason;
  } cases[] = {
      {"/status/404", 404, "Not Found"},
      {"/status/500?reason=Broken%20Thing", 500, "Broken Thing"},
      {"/status/201", 201, "Created"},
      // The phrase's bytes as sent, whatever they are (here UTF-8).
      {"/status/200?reason=%D0%93%D0%BE%D1%82%D0%BE%D0%B2%D0%BE", 200,
       "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE"},
      {"/redirect/302?to=/files/a.txt", 200, "OK"},
      {"/redirect/301?to=/status/404", 404, "Not Found"},
  };
  for (const auto& c : cases) {
    auto response = SendHttpRequest(Get(c.target));
    ASSERT_TRUE(response) << c.target;
    EXPECT_EQ(response->StatusCode(), c.status) << c.target;
    EXPECT_EQ(response->ReasonPhrase(), c.reason) << c.target;
  }
  auto redirected = SendHttpRequest(Get("/redirect/302?to=/files/a.txt"));
  EXPECT_EQ(ReadAll(*redirected), "final");
}

TEST_F(HttpClient, RedirectsResolveTheirLocationAgainstTheURLTheyCameFrom) {
  m_server.AddFile("a b.txt", "final");
  const std::string origin = "127.0.0.1:" + std::to_string(m_server.Port());
  struct Case {
    std::string target;
    std::string finalLine;  // the request line that got the final answer
  } cases[] = {
      {"/redirect/302?to=../files/a b.txt", "GET /files/a%20b.txt HTTP/1.1"},
      {"/redirect/301?to=//" + origin + "/files/x/../a b.txt", "GET /files/a%20b.txt HTTP/1.1"},
      {"/redirect/307?to=http://" + origin + "/files/./a%20b.txt%23part",
       "GET /files/a%20b.txt HTTP/1.1"},
      {"/redirect/302?to=?to=/files/a b.txt", "GET /files/a%20b.txt HTTP/1.1"},
      {"/files/../files/a b.txt#part", "GET /files/a%20b.txt HTTP/1.1"},
  };
  for (const auto& c : cases) {
    auto response = SendHttpRequest(Get(c.target));
    ASSERT_TRUE(response) << c.target;
    EXPECT_EQ(response->StatusCode(), 200) << c.target;
    EXPECT_EQ(ReadAll(*response), "final") << c.target;
    EXPECT_EQ(m_server.Requests().back()["request_line"], c.finalLine) << c.target;
  }
}

TEST_F(HttpClient, APostGoesOnAsAGetAfter301To303AndAsAPostAfter307) {
  struct Case {
    int status;
    std::string method;
    std::string body;
  } cases[] = {
      {301, "GET", ""},     {302, "GET", ""},     {303, "GET", ""},
      {307, "POST", "a=1"}, {308, "POST", "a=1"},
  };
  for (const auto& c : cases) {
    CHttpRequest request = Get("/redirect/" + std::to_string(c.status) + "?to=/status/200");
    request.m_method = "POST";
    request.m_body = "a=1";
    auto response = SendHttpRequest(request);
    ASSERT_TRUE(response) << c.status;
    EXPECT_EQ(ReadAll(*response), "status body") << c.status;
    auto requests = m_server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back()["method"], c.method) << c.status;
    EXPECT_EQ(RequestBody(requests.back()), c.body) << c.status;
    EXPECT_EQ(HeaderValue(requests.back(), "Content-Length"),
              c.body.empty() ? "" : std::to_string(c.body.size()))
        << c.status;
  }
}

TEST_F(HttpClient, TenRedirectsAreFollowedAndAnEleventhFails) {
  std::string chain = "/status/200";
  for (int i = 0; i < 10; ++i) {
    chain = "/redirect/302?to=" + chain;
  }
  auto followed = SendHttpRequest(Get(chain));
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->StatusCode(), 200);

  auto tooMany = SendHttpRequest(Get("/redirect/302?to=" + chain));
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(HttpFailureKind(tooMany.error()), HttpFailure::TooManyRedirects);

  auto otherScheme = SendHttpRequest(Get("/redirect/302?to=ftp://127.0.0.1/file"));
  ASSERT_FALSE(otherScheme);
  EXPECT_EQ(HttpFailureKind(otherScheme.error()), HttpFailure::BadAddress);

  // A 3xx without a place to go is the final answer.
  auto nowhere = SendHttpRequest(Get("/status/302"));
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(nowhere->StatusCode(), 302);
  EXPECT_EQ(ReadAll(*nowhere), "status body");
}

TEST_F(HttpClient, TheCallersAcceptReplacesTheDefaultOne) {
  CHttpRequest request = Get("/status/200");
  request.m_headers = {{"Accept", "text/plain"}};
  ASSERT_TRUE(SendHttpRequest(request));
  const auto sent = m_server.Requests().back();
  EXPECT_EQ(HeaderCount(sent, "Accept"), 1);
  EXPECT_EQ(HeaderValue(sent, "Accept"), "text/plain");
}

TEST_F(HttpClient, BodiesWithoutLengthEndWithTheTransfer) {
  std::string data = Pattern(150000);
  m_server.AddFile("d.bin", data);
  for (const char* target : {"/files/d.bin?chunked=1", "/files/d.bin?no_length=1"}) {
    auto response = SendHttpRequest(Get(target));
    ASSERT_TRUE(response) << target;
    EXPECT_EQ(response->ContentLength(), std::nullopt) << target;
    EXPECT_EQ(ReadAll(*response), data) << target;
  }
  // Only the connection's close ended it: a cut would look the same.
  auto closed = SendHttpRequest(Get("/files/d.bin?no_length=1"));
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->EndIsConfirmed()) << "before the end";
  EXPECT_EQ(ReadAll(*closed), data);
  EXPECT_FALSE(closed->EndIsConfirmed());
}

TEST_F(HttpClient, AChunkedEndIsConfirmedWhereTheLibraryChecksTheLastChunk) {
  m_server.AddFile("d.bin", Pattern(100000));
  auto whole = SendHttpRequest(Get("/files/d.bin?chunked=1"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(ReadAll(*whole), Pattern(100000));
  EXPECT_EQ(whole->EndIsConfirmed(), ClientChecksTheLastChunk());

  auto cut = SendHttpRequest(Get("/files/d.bin?chunked=1&drop_after=30000"));
  ASSERT_TRUE(cut);
  const std::string body = ReadAll(*cut);
  if (ClientChecksTheLastChunk()) {
    EXPECT_EQ(body, Pattern(30000) + "<failed>");
  } else {
    // A quiet end (Wine) or a failed read (what Windows documents).
    EXPECT_TRUE(body == Pattern(30000) || body == Pattern(30000) + "<failed>") << body.size();
  }
  EXPECT_FALSE(cut->EndIsConfirmed());
}

// Whatever the framing, a body cut short either fails with its cause (the bytes before it first)
// or ends unconfirmed; it never reads as a whole body. Which of the two a chunked body gets is the
// library's (see the per-library files).
TEST_F(HttpClient, ACutBodyIsNeverAWholeOne) {
  m_server.AddFile("d.bin", Pattern(200000));
  for (const char* options :
       {"drop_after=70000", "chunked=1&drop_after=70000", "no_length=1&drop_after=70000"}) {
    SCOPED_TRACE(options);
    auto response = SendHttpRequest(Get(std::string("/files/d.bin?") + options));
    ASSERT_TRUE(response);
    const std::string body = ReadAll(*response);
    ASSERT_GE(body.size(), 70000u);
    EXPECT_EQ(body.substr(0, 70000), Pattern(70000));
    if (body.size() == 70000) {
      EXPECT_FALSE(response->EndIsConfirmed());
    } else {
      EXPECT_EQ(body.substr(70000), "<failed>");
      char buffer[16];
      auto read = response->ReadBody(buffer, sizeof buffer);
      ASSERT_FALSE(read);
      EXPECT_EQ(HttpFailureKind(read.error()), HttpFailure::CutShort) << read.error().Describe();
      EXPECT_FALSE(response->EndIsConfirmed());
    }
  }
}

TEST_F(HttpClient, ABodyCutShortDeliversWhatCameThenFails) {
  m_server.AddFile("d.bin", Pattern(200000));
  auto response = SendHttpRequest(Get("/files/d.bin?drop_after=70000"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->ContentLength(), 200000u);
  EXPECT_EQ(ReadAll(*response), Pattern(70000) + "<failed>");
  char buffer[16];
  auto read = response->ReadBody(buffer, sizeof buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(HttpFailureKind(read.error()), HttpFailure::CutShort);
}

TEST_F(HttpClient, AStalledBodyFailsAfterTheStallTimeOut) {
  CHttpRequest request = Get("/stall");
  request.m_stallTimeout = std::chrono::seconds(1);
  auto response = SendHttpRequest(request);
  ASSERT_TRUE(response);
  char buffer[16];
  auto read = response->ReadBody(buffer, sizeof buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(HttpFailureKind(read.error()), HttpFailure::TimedOut);
}

TEST(HttpClientFailures, NoAnswerGivesNoResponse) {
  CTestHttpServer tls(CTestHttpServer::Tls::SelfSigned);
  CHttpRequest untrusted;
  untrusted.m_url = *SplitHttpUrl(tls.Url("/status/200"));
  auto refusedCertificate = SendHttpRequest(untrusted);
  ASSERT_FALSE(refusedCertificate) << "a self-signed certificate is refused";
  EXPECT_EQ(HttpFailureKind(refusedCertificate.error()), HttpFailure::CertificateRefused);

  CHttpRequest closedPort;
  closedPort.m_url = {false, "127.0.0.1", ClosedLocalPort(), "/"};
  auto refused = SendHttpRequest(closedPort);
  ASSERT_FALSE(refused);
  EXPECT_EQ(HttpFailureKind(refused.error()), HttpFailure::CouldNotConnect);

  CHttpRequest unresolvable;
  unresolvable.m_url = {false, "no-such-host.invalid", 80, "/"};
  auto unresolved = SendHttpRequest(unresolvable);
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(HttpFailureKind(unresolved.error()), HttpFailure::CouldNotResolve);
}

}  // namespace
