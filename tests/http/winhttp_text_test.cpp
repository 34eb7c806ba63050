#include "http/winhttp/winhttp_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "http/response_head.h"

namespace {

// The head as WinHTTP hands it over: its bytes widened by the ANSI code page.
std::wstring Widened(const std::string& bytes, unsigned codePage) {
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), size)));
  return wide;
}

// Whatever the machine's ANSI code page, the head's bytes come back and read the same. Under
// UTF-8 (65001) the flag the client used to pass makes Windows refuse the call; Wine 8.0 accepts
// it, so only a real Windows showed that fault.
TEST(WinHttpText, AHeadComesBackInTheCodePageItWasWidenedBy) {
  struct Case {
    unsigned codePage;
    std::string reason;
    std::string etag;
  } cases[] = {
      {1252, "Pr\xEAt", "\"\xE9t\xE9\""},
      {1251, "\xC3\xEE\xF2\xEE\xE2\xEE", "\"\xFF\xE0\""},
      {65001, "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE", "\"\xE2\x82\xAC\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    const std::string bytes =
        "HTTP/1.1 206 " + c.reason +
        "\r\nContent-Length: 5\r\nContent-Range: bytes 5-9/10\r\nETag: " + c.etag + "\r\n\r\n";
    const std::wstring wide = Widened(bytes, c.codePage);
    ASSERT_FALSE(wide.empty());
    auto back = http::BytesFromHeadText(wide, c.codePage);
    ASSERT_TRUE(back) << back.error().Describe();
    EXPECT_EQ(*back, bytes);
    const http::CResponseHead head = http::ParseResponseHead(*back);
    EXPECT_EQ(head.m_status, 206);
    EXPECT_EQ(head.m_reason, c.reason);
    EXPECT_EQ(head.Values("Content-Length"), std::vector<std::string>{"5"});
    EXPECT_EQ(head.Values("ETag"), std::vector<std::string>{c.etag});
  }
}

TEST(WinHttpText, AConversionThatFailsIsAFailureWithItsCause) {
  // A lone surrogate has no UTF-8 form.
  const std::wstring broken = L"HTTP/1.1 200 \xD800\r\n";
  auto bytes = http::BytesFromHeadText(broken, CP_UTF8);
  ASSERT_FALSE(bytes);
  const std::string words = bytes.error().Describe();
  EXPECT_NE(words.find("WideCharToMultiByte"), std::string::npos) << words;
  EXPECT_NE(words.find("code page 65001"), std::string::npos) << words;
  EXPECT_EQ(http::BytesFromHeadText(L"", CP_UTF8), std::string());
}

}  // namespace
