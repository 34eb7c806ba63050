#include "http/winhttp/winhttp_text.h"

#include <windows.h>

#include "platform/windows/last_error.h"
#include "platform/windows/utf16_text.h"

namespace http {

namespace {

// The flags WideCharToMultiByte takes for `codePage`: UTF-8 and GB18030 take none but
// WC_ERR_INVALID_CHARS, the code pages Windows lists as taking no flag none at all, the rest
// WC_NO_BEST_FIT_CHARS (a character the code page lacks is not replaced by a look-alike).
DWORD NarrowingFlags(unsigned codePage) {
  if (codePage == CP_UTF8 || codePage == 54936) {
    return WC_ERR_INVALID_CHARS;
  }
  const bool takesNoFlag = codePage == 42 || codePage == CP_UTF7 ||
                           (codePage >= 50220 && codePage <= 50229) ||
                           (codePage >= 57002 && codePage <= 57011);
  return takesNoFlag ? 0 : WC_NO_BEST_FIT_CHARS;
}

}  // namespace

platform::CResult<std::string> BytesFromHeadText(std::wstring_view head, unsigned codePage) {
  if (head.empty()) {
    return std::string();
  }
  const std::string subject = "the response head, code page " + std::to_string(codePage);
  const int size = static_cast<int>(head.size());
  const DWORD flags = NarrowingFlags(codePage);
  const int length =
      WideCharToMultiByte(codePage, flags, head.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return platform::LastError("WideCharToMultiByte", subject);
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(codePage, flags, head.data(), size, bytes.data(), length, nullptr,
                          nullptr) != length) {
    return platform::LastError("WideCharToMultiByte", subject);
  }
  return bytes;
}

}  // namespace http
