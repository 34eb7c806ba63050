// The Windows backend's UTF-16 forms of text, which only the backend's files see.
#include "platform/windows/wide_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/code_page.h"
#include "platform/windows/utf16_text.h"

namespace {

// Every windows-1251 byte reaches UTF-16 by the programs' table, the same character as its
// UTF-8 conversion gives, and comes back; 0x98 has no character on either side.
TEST(WidePath, EveryWindows1251ByteRoundTripsThroughUtf16AsThroughUtf8) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string ansi(1, static_cast<char>(byte));
    SCOPED_TRACE(byte);
    const std::wstring wide = platform::AnsiToUtf16(ansi);
    EXPECT_EQ(wide, platform::Utf8ToUtf16(platform::AnsiToUtf8(ansi)));
    EXPECT_EQ(platform::Utf16ToAnsi(wide), byte == 0x98 ? "?" : ansi);
  }
  EXPECT_EQ(platform::AnsiToUtf16("\xCF\xE0\xEF\xEA\xE0"), L"\u041F\u0430\u043F\u043A\u0430");
  EXPECT_EQ(platform::Utf16ToAnsi(L"a\u4E2Db\u0416"), "a?b\xC6") << "what windows-1251 lacks";
  EXPECT_EQ(platform::AnsiToUtf16(std::string("ab\0c", 4)), L"ab") << "a narrow string ends";
}

TEST(WidePath, ALongPathGetsThePrefixThatLiftsTheLimit) {
  const std::string folder = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b');
  const struct {
    std::string m_osPath;
    std::wstring m_wide;
  } kCases[] = {
      {"C:\\short/path", L"C:\\short/path"},
      {folder + "\\.\\c/d", L"\\\\?\\" + platform::Utf8ToUtf16(folder) + L"\\c\\d"},
      {"\\\\server\\share\\" + std::string(250, 'x'),
       L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'x')},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::WidePath(c.m_osPath, "CreateFileW"), c.m_wide) << c.m_osPath;
  }
}

// The system's counted strings hold a 16-bit length in bytes: a longer path would wrap and name
// another file (52,428,800 characters name the current folder), so it never reaches a call.
TEST(WidePath, APathLongerThanTheSystemTakesIsRefused) {
  const std::string folder = "C:\\" + std::string(200, 'f') + "\\";
  const std::size_t limit = platform::kLongestWidePath;
  std::string cyrillic;  // two bytes of UTF-8 each, one unit of UTF-16: within the limit
  while (cyrillic.size() < 2 * (limit - 4 - folder.size())) {
    cyrillic += "\xD0\x96";
  }
  const struct {
    std::string m_osPath;
    bool m_taken;
  } kCases[] = {
      {"\\\\?\\" + folder + std::string(limit - 4 - folder.size(), 'a'), true},
      {"\\\\?\\" + folder + std::string(limit - 3 - folder.size(), 'a'), false},
      {folder + std::string(limit - 4 - folder.size(), 'a'), true},  // with the prefix it is made
      {folder + std::string(limit - 3 - folder.size(), 'a'), false},
      {std::string(52'428'800, 'a'), false},
      {std::string(limit + 1, 'a'), false},
      {folder + cyrillic, true},
  };
  for (const auto& c : kCases) {
    const auto wide = platform::WidePath(c.m_osPath, "CreateFileW");
    EXPECT_EQ(wide.has_value(), c.m_taken) << c.m_osPath.size() << " bytes";
    if (wide) {
      EXPECT_LE(wide->size(), limit);
    } else {
      EXPECT_EQ(wide.error(), platform::CError::System(ENAMETOOLONG));
      EXPECT_LT(wide.error().Describe().size(), 300u) << "the path is not written out whole";
    }
  }
}

}  // namespace
