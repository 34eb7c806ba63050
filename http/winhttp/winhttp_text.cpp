#include "http/winhttp/winhttp_text.h"

#include <windows.h>

#include "platform/code_page.h"
#include "platform/windows/utf16_text.h"

namespace http {

std::wstring WideFromAnsi(std::string_view ansi) {
  return platform::Utf8ToUtf16(platform::AnsiToUtf8(ansi));
}

std::string AnsiFromWide(std::wstring_view wide) {
  return platform::Utf8ToAnsi(platform::Utf16ToUtf8(wide));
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
