#include "platform/windows/wide_path.h"

#include <windows.h>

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

}  // namespace platform
