// The lenient code-page conversions of the platform layer on arbitrary bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/code_page.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/iconv_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string upToZero = text.substr(0, text.find('\0'));

  // Every windows-1251 text reaches UTF-8 and comes back whole; the one unassigned byte comes
  // back as a question mark.
  std::string expected = upToZero;
  std::replace(expected.begin(), expected.end(), '\x98', '?');
  FUZZ_CHECK(platform::Utf8ToAnsi(platform::AnsiToUtf8(text)) == expected);

  // Any bytes taken as UTF-8 give windows-1251 text without zero bytes, one byte per character.
  std::string ansi = platform::Utf8ToAnsi(text);
  FUZZ_CHECK(ansi.size() <= upToZero.size());
  FUZZ_CHECK(ansi.find('\0') == std::string::npos);

  // The OEM code page: every byte converts to something.
  FUZZ_CHECK(platform::OemToAnsi(text).size() == upToZero.size());
  FUZZ_CHECK(platform::AnsiToOem(text).size() == upToZero.size());

  // Each replaces what glibc's iconv cannot convert, one "?" for each sequence.
  using platform::kAnsiCharset, platform::kOemCharset, platform::kUtf8Charset;
  FUZZ_CHECK(ansi == ConvertWithIconv(text, kUtf8Charset, kAnsiCharset).m_replaced);
  FUZZ_CHECK(platform::AnsiToUtf8(text) ==
             ConvertWithIconv(text, kAnsiCharset, kUtf8Charset).m_replaced);
  FUZZ_CHECK(platform::AnsiToOem(text) ==
             ConvertWithIconv(text, kAnsiCharset, kOemCharset).m_replaced);
  FUZZ_CHECK(platform::OemToAnsi(text) ==
             ConvertWithIconv(text, kOemCharset, kAnsiCharset).m_replaced);
  FUZZ_CHECK(platform::ConvertText(text, kUtf8Charset, kOemCharset,
                                   platform::Unconvertible::ReplaceWithQuestionMark) ==
             ConvertWithIconv(text, kUtf8Charset, kOemCharset).m_replaced);
  return 0;
}
