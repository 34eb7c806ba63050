#include "downloader/resume_note.h"

#include <windows.h>

#include <cstdio>

#include "platform/windows/file_handle.h"
#include "platform/windows/last_error.h"
#include "platform/windows/utf16_text.h"

// On Windows the note is a hidden file beside the target, "<target>.kestrane-resume", whose
// first line names the target it belongs to (its volume's serial number and its file index).
//
// Not an alternate data stream ("<target>:kestrane.resume"), although one would go with the
// file on NTFS: FAT32 and exFAT (memory cards, most USB sticks) and many network shares keep no
// streams, so a download there would start from byte 0 after every stop; and Wine, where the
// tests run, turns a stream into a separate file that outlives its base file, so the code that
// ran in the tests would not be the code that runs on NTFS. A side file behaves alike on every
// file system and under Wine. What it costs: it outlives a target deleted by hand, so it counts
// only for the very file it names (NTFS never gives a new file a deleted one's index: the index
// carries a sequence number), and a download that starts the target afresh writes it anew.

namespace {

constexpr const wchar_t* kNoteSuffix = L".kestrane-resume";

// RAII for a handle of our own.
class CHandle {
 public:
  explicit CHandle(HANDLE handle) : m_handle(handle) {}
  ~CHandle() {
    if (IsOpen()) {
      CloseHandle(m_handle);
    }
  }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Where the open target's note lies, and the line that names the target.
struct CNotePlace {
  std::wstring m_path;
  std::string m_owner;
};

platform::CResult<CNotePlace> NotePlaceOf(const platform::CFile& target) {
  const HANDLE file = platform::CFileHandle::Of(target);
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) {
    return platform::LastError("GetFileInformationByHandle");
  }
  // The path the open file has now, whatever it was opened by.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) {
      return platform::LastError("GetFinalPathNameByHandleW");
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);
  }
  char owner[64];
  std::snprintf(owner, sizeof(owner), "%08lx:%08lx%08lx",
                static_cast<unsigned long>(information.dwVolumeSerialNumber),
                static_cast<unsigned long>(information.nFileIndexHigh),
                static_cast<unsigned long>(information.nFileIndexLow));
  return CNotePlace{path + kNoteSuffix, owner};
}

}  // namespace

platform::CResult<std::optional<std::string>> ReadResumeNote(const platform::CFile& target) {
  auto place = NotePlaceOf(target);
  if (!place) {
    return place.error();
  }
  CHandle note(CreateFileW(place->m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!note.IsOpen()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return std::optional<std::string>();
    }
    return platform::Win32Error(code, "CreateFileW", platform::Utf16ToUtf8(place->m_path));
  }
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  // A note is a few hundred bytes; one that grows past this is none of ours.
  while (text.size() < 65536) {
    if (!ReadFile(note.Get(), buffer, sizeof(buffer), &read, nullptr)) {
      return platform::LastError("ReadFile", platform::Utf16ToUtf8(place->m_path));
    }
    if (read == 0) {
      break;
    }
    text.append(buffer, read);
  }
  const std::size_t lineEnd = text.find('\n');
  // A note left by a file that has gone, or torn by a crash, is no note of this file.
  if (lineEnd == std::string::npos || text.compare(0, lineEnd, place->m_owner) != 0) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(text.substr(lineEnd + 1));
}

platform::CResult<void> WriteResumeNote(const platform::CFile& target, std::string_view note) {
  auto place = NotePlaceOf(target);
  if (!place) {
    return place.error();
  }
  // CREATE_ALWAYS over a hidden file must ask for the hidden attribute again, or it fails.
  CHandle file(CreateFileW(place->m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file.IsOpen()) {
    return platform::LastError("CreateFileW", platform::Utf16ToUtf8(place->m_path));
  }
  const std::string text = place->m_owner + "\n" + std::string(note);
  DWORD written = 0;
  if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    return platform::LastError("WriteFile", platform::Utf16ToUtf8(place->m_path));
  }
  return {};
}

platform::CResult<void> RemoveResumeNote(const platform::CFile& target) {
  auto place = NotePlaceOf(target);
  if (!place) {
    return place.error();
  }
  if (!DeleteFileW(place->m_path.c_str())) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return platform::Win32Error(code, "DeleteFileW", platform::Utf16ToUtf8(place->m_path));
    }
  }
  return {};
}
