#include "platform/windows/utf16_text.h"

#include <windows.h>

#include "platform/code_page.h"
#include "platform/code_page_tables.h"
#include "platform/narrow_string.h"

namespace platform {

std::wstring Utf8ToUtf16(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring utf16(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, utf16.data(), length);
  return utf16;
}

std::string Utf16ToUtf8(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring AnsiToUtf16(std::string_view ansi) {
  ansi = NarrowString(ansi);
  std::wstring utf16;
  utf16.reserve(ansi.size());
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    const char16_t character = byte < 0x80 ? byte : kWindows1251UpperHalf[byte - 0x80];
    utf16 += character != 0 ? static_cast<wchar_t>(character) : L'?';
  }
  return utf16;
}

std::string Utf16ToAnsi(std::wstring_view utf16) {
  return Utf8ToAnsi(Utf16ToUtf8(utf16));
}

}  // namespace platform
