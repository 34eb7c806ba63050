// What the system says about an error reaches a cause's detail as UTF-8, in the user's language:
// the Win32 words of the platform layer and WinHTTP's alike. The test also runs with a Russian
// user's language (tests/http/CMakeLists.txt), where words in windows-1251 would not be UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "http/winhttp/winhttp_cause.h"
#include "platform/windows/last_error.h"

namespace {

// The UTF-16 form of `text` when it is valid UTF-8; empty otherwise.
std::wstring StrictUtf16(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

bool HasCyrillic(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x0400 && c <= 0x04FF) {
      return true;
    }
  }
  return false;
}

TEST(SystemWordsWindows, TheSystemsWordsForAnErrorAreUtf8InTheUsersLanguage) {
  const bool russian = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
  const struct {
    std::string m_detail;
    std::string m_prefix;
    const char* m_what;
  } kCases[] = {
      {platform::Win32Error(ERROR_ACCESS_DENIED, "CreateFileW").m_detail,
       "Windows error 5: ", "a Win32 error"},
      // A code of the system's table, which the WinHTTP client reports as it reports its own.
      {http::WinHttpCause(ERROR_NOT_ENOUGH_MEMORY).m_detail, "WinHTTP: ", "a WinHTTP call's error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    EXPECT_EQ(c.m_detail.rfind(c.m_prefix, 0), 0u) << c.m_detail;
    const std::wstring words = StrictUtf16(c.m_detail.substr(c.m_prefix.size()));
    EXPECT_FALSE(words.empty()) << "not UTF-8: " << c.m_detail;
    EXPECT_EQ(HasCyrillic(words), russian) << c.m_detail;
  }
}

}  // namespace
