// ConvertCharset on arbitrary bytes, both directions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/convert_charset.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/iconv_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string upToZero = text.substr(0, text.find('\0'));

  // windows-1251 to UTF-8 and back gives the text up to its first unassigned byte.
  std::string utf8 = ConvertCharset(kCharsetWindows1251, text, kCharsetUtf8);
  std::string back = ConvertCharset(kCharsetUtf8, utf8, kCharsetWindows1251);
  FUZZ_CHECK(back == upToZero.substr(0, upToZero.find('\x98')));

  // UTF-8 to windows-1251 never grows, and what it gives converts back to a prefix of the input.
  std::string ansi = ConvertCharset(kCharsetUtf8, text, kCharsetWindows1251);
  FUZZ_CHECK(ansi.size() <= upToZero.size());
  std::string again = ConvertCharset(kCharsetWindows1251, ansi, kCharsetUtf8);
  FUZZ_CHECK(upToZero.compare(0, again.size(), again) == 0);

  // Both stop where glibc's iconv stops.
  FUZZ_CHECK(ansi == ConvertWithIconv(text, "UTF-8", "WINDOWS-1251").m_stopped);
  FUZZ_CHECK(utf8 == ConvertWithIconv(text, "WINDOWS-1251", "UTF-8").m_stopped);
  return 0;
}
