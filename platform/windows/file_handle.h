#pragma once

#include <windows.h>

#include <string>

#include "platform/file.h"

namespace platform {

// The handle inside a CFile, for the backend's calls.
struct CFileHandle {
  static HANDLE Of(const CFile& file) { return reinterpret_cast<HANDLE>(file.m_handle); }
  // A file that owns `handle` from now on.
  static CFile Adopt(HANDLE handle) {
    CFile file;
    file.m_handle = reinterpret_cast<std::intptr_t>(handle);
    return file;
  }
  // CreateFileW of a regular file with `access` and `disposition` (OPEN_EXISTING, CREATE_NEW,
  // ...), shared for reading, writing and deleting as POSIX files are; a folder is refused
  // (EISDIR), and so is a pipe or a device (EINVAL).
  static CResult<CFile> OpenOsPath(const std::string& osPath, DWORD access, DWORD disposition,
                                   DWORD flags = FILE_ATTRIBUTE_NORMAL);
};

// Everything a handle may share: other handles may read, write, rename and delete the file while
// it is open, as on POSIX systems.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Which file a handle is open on: its volume and its number there.
struct CFileIdentity {
  DWORD m_volume = 0;
  DWORD m_indexHigh = 0;
  DWORD m_indexLow = 0;
  DWORD m_links = 0;
  // Wine answers volume 0 for a handle whose file has been renamed since it was opened: a
  // volume is compared only where both are known.
  bool SameFile(const CFileIdentity& other) const {
    return (m_volume == other.m_volume || m_volume == 0 || other.m_volume == 0) &&
           m_indexHigh == other.m_indexHigh && m_indexLow == other.m_indexLow;
  }
};

// The identity of the open `file`; the cause when it cannot be asked.
CResult<CFileIdentity> IdentityOf(HANDLE file, const std::string& osPath);

// The identity of the file at `osPath`, following links; the cause when nothing is there.
CResult<CFileIdentity> IdentityAt(const std::string& osPath);

// The OS path (UTF-8) that the open `file` has now, links resolved, without the \\?\ prefix
// (WidePath puts it back where a path needs it).
CResult<std::string> FinalOsPathOf(HANDLE file);

}  // namespace platform
