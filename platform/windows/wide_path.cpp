#include "platform/windows/wide_path.h"

#include <windows.h>

#include "platform/code_page.h"
#include "platform/code_page_tables.h"
#include "platform/narrow_string.h"
#include "platform/windows/utf16_text.h"

namespace platform {

namespace {

// Past this length a path needs the \\?\ prefix (CreateDirectoryW leaves room for an 8.3 name).
constexpr std::size_t kLongPath = MAX_PATH - 12;

}  // namespace

std::wstring WidePath(std::string_view osPath) {
  std::wstring wide = Utf8ToUtf16(osPath);
  if (wide.size() < kLongPath || wide.starts_with(L"\\\\?\\")) {
    return wide;
  }
  // The prefix turns off the system's own parsing: the path must be full, with no "." or ".."
  // and backslashes only, which is what GetFullPathNameW makes of it.
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      return wide;
    }
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  }
  return L"\\\\?\\" + full;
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
