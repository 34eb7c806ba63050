#include "http/winhttp/winhttp_text.h"

#include <windows.h>

#include "platform/code_page.h"

namespace http {

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

std::wstring WideFromAnsi(std::string_view ansi) {
  return WideFromUtf8(platform::AnsiToUtf8(ansi));
}

std::string AnsiFromWide(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  std::string utf8(static_cast<std::size_t>(size) * 3, '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length));
  return platform::Utf8ToAnsi(utf8);
}

std::string BytesFromHeadText(std::wstring_view head) {
  if (head.empty()) {
    return {};
  }
  const int size = static_cast<int>(head.size());
  std::string bytes(static_cast<std::size_t>(size) * 2, '\0');
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, head.data(), size, bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

}  // namespace http
