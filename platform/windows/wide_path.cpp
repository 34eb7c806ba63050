#include "platform/windows/wide_path.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows/utf16_text.h"

namespace platform {

namespace {

// Past this length a path needs the \\?\ prefix (CreateDirectoryW leaves room for an 8.3 name).
constexpr std::size_t kLongPath = MAX_PATH - 12;

// The refusal of a path longer than the system takes, naming its beginning only: the whole path
// may be megabytes long, too long for a line of a log.
CError TooLong(std::string_view osPath, const char* operation) {
  constexpr std::size_t kShown = 80;
  std::string shown(osPath.substr(0, kShown));
  while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
    shown.pop_back();  // no character cut in two
  }
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) {
    shown.pop_back();
  }
  CError cause = CError::System(ENAMETOOLONG, operation, shown + "...");
  cause.m_detail = "the path is longer than the system takes (" + std::to_string(osPath.size()) +
                   " bytes, at most " + std::to_string(kLongestWidePath) + " UTF-16 units)";
  return cause;
}

}  // namespace

CResult<std::wstring> WidePath(std::string_view osPath, const char* operation) {
  std::wstring wide = Utf8ToUtf16(osPath);
  if (wide.size() > kLongestWidePath) {
    return TooLong(osPath, operation);
  }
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
  // Made full, a relative path can grow past the limit.
  const std::wstring prefixed = full.starts_with(L"\\\\")
                                    ? L"\\\\?\\UNC\\" + full.substr(2)  // \\server\share\...
                                    : L"\\\\?\\" + full;
  if (prefixed.size() > kLongestWidePath) {
    return TooLong(osPath, operation);
  }
  return prefixed;
}

}  // namespace platform
