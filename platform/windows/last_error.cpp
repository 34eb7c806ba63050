#include "platform/windows/last_error.h"

#include <cerrno>

#include "platform/windows/utf16_text.h"

namespace platform {

std::string SystemErrorText(DWORD code, HMODULE module) {
  // One line whatever the message's own breaks (MAX_WIDTH_MASK), in the user's language.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
  if (module != nullptr) {
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words(text != nullptr ? text : L"", text != nullptr ? length : 0);
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  return Utf16ToUtf8(words);
}

int ErrnoOfWin32Error(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_MOD_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT:
      return ENOEXEC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TIMEOUT:
    case WAIT_TIMEOUT:
      return ETIMEDOUT;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    default:
      return EIO;
  }
}

CError Win32Error(DWORD code, const char* operation, std::string subject) {
  CError cause = CError::System(ErrnoOfWin32Error(code), operation, std::move(subject));
  const std::string words = SystemErrorText(code);
  cause.m_detail = "Windows error " + std::to_string(code);
  if (!words.empty()) {
    cause.m_detail += ": " + words;
  }
  return cause;
}

CError LastError(const char* operation, std::string subject) {
  return Win32Error(GetLastError(), operation, std::move(subject));
}

CError StatusError(LONG status, const char* operation) {
  CError cause = CError::System(EIO, operation);
  char hex[16];
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto bits = static_cast<unsigned long>(status);
  for (int i = 0; i < 8; ++i) {
    hex[i] = kDigits[(bits >> (28 - 4 * i)) & 15];
  }
  cause.m_detail = "NTSTATUS 0x" + std::string(hex, 8);
  return cause;
}

}  // namespace platform
