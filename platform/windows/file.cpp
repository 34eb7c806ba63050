#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/windows/file_handle.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The most one ReadFile or WriteFile moves: its count is 32 bits.
constexpr std::size_t kMostPerCall = 1u << 30;

// What an appending handle may do: add to the end, never write elsewhere, as with O_APPEND; the
// system then makes each write go to the end, even with other writers. A cut needs more
// (ReopenedForWriting).
constexpr DWORD kAppendAccess =
    FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

DWORD OpenAccess(FileOpenMode mode) {
  return mode == FileOpenMode::ReadWriteExisting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
}

CResult<CFile> OpenWith(const std::string& path, DWORD access, DWORD disposition) {
  return CFileHandle::OpenOsPath(ToOsPath(path), access, disposition);
}

bool IsFolderAt(const std::wstring& widePath) {
  const DWORD attributes = sys::GetFileAttributesW(widePath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Every read and write names its offset (OVERLAPPED), the sequential ones at the position that
// CFile keeps itself: on a handle opened for synchronous calls the system moves the handle's own
// position even then, so a ReadAt would otherwise move what the next Read reads, and putting the
// position back afterwards cannot be done for a reader on another thread in between.

// Reads until `size` bytes are in or the file ends, from `offset` on.
CResult<std::size_t> ReadFully(HANDLE file, void* buffer, std::size_t size, std::uint64_t offset,
                               const char* operation) {
  auto* into = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    OVERLAPPED at = At(offset + total);
    DWORD count = 0;
    if (!sys::ReadFile(file, into + total, static_cast<DWORD>(std::min(size - total, kMostPerCall)),
                       &count, &at)) {
      // A read at an offset past the end reports the end as an error.
      if (GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      return LastError(operation);
    }
    if (count == 0) {
      break;
    }
    total += count;
  }
  return total;
}

// Writes all of `bytes` from `offset` on. A handle that may only append (kAppendAccess) writes
// at the end whatever the offset: the system never lets it write over existing data.
CResult<void> WriteFully(HANDLE file, std::string_view bytes, std::uint64_t offset,
                         const char* operation) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    OVERLAPPED at = At(offset + total);
    DWORD count = 0;
    if (!sys::WriteFile(file, bytes.data() + total,
                        static_cast<DWORD>(std::min(bytes.size() - total, kMostPerCall)), &count,
                        &at)) {
      return LastError(operation);
    }
    if (count == 0) {
      return CError::System(EIO, operation);
    }
    total += count;
  }
  return {};
}

}  // namespace

CResult<CFile> CFileHandle::OpenOsPath(const std::string& osPath, DWORD access, DWORD disposition,
                                       DWORD flags) {
  const auto checkedPath = WidePath(osPath, "CreateFileW");
  if (!checkedPath) {
    return checkedPath.error();
  }
  const std::wstring& widePath = *checkedPath;
  HANDLE handle = sys::CreateFileW(widePath.c_str(), access, kShareAll, disposition, flags);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder refuses a file's open with "access denied" or an invalid name (a trailing
    // separator); a name taken by anything stays "exists".
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && IsFolderAt(widePath)) {
      return CError::System(EISDIR, "CreateFileW", osPath);
    }
    return Win32Error(error, "CreateFileW", osPath);
  }
  // A file this call made goes again when it is refused below, so that a failed open leaves
  // nothing behind.
  const bool made =
      disposition == CREATE_NEW || ((disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) &&
                                    GetLastError() != ERROR_ALREADY_EXISTS);
  CFile file = Adopt(handle);
  const auto refuse = [&](CError cause) {
    if (made) {
      file.Close();
      sys::DeleteFileW(widePath.c_str());
    }
    return cause;
  };
  // Only a file on a disk is a file here: a pipe or a device has data that never ends.
  const DWORD type = sys::GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return refuse(LastError("GetFileType", osPath));
  }
  if (type != FILE_TYPE_DISK) {
    return refuse(CError::System(EINVAL, "CreateFileW", osPath));
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!sys::GetFileInformationByHandle(handle, &information)) {
    return refuse(LastError("GetFileInformationByHandle", osPath));
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refuse(CError::System(EISDIR, "CreateFileW", osPath));
  }
  return file;
}

CResult<CFileIdentity> IdentityOf(HANDLE file, const std::string& osPath) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!sys::GetFileInformationByHandle(file, &information)) {
    return LastError("GetFileInformationByHandle", osPath);
  }
  return CFileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                       information.nFileIndexLow, information.nNumberOfLinks};
}

CResult<CFileIdentity> IdentityAt(const std::string& osPath) {
  const auto widePath = WidePath(osPath, "CreateFileW");
  if (!widePath) {
    return widePath.error();
  }
  // No access asked for: only the file's identity, even of a file that is locked or a folder.
  HANDLE handle = sys::CreateFileW(widePath->c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError("CreateFileW", osPath);
  }
  auto identity = IdentityOf(handle, osPath);
  sys::CloseHandle(handle);
  return identity;
}

CResult<CFile> CFile::Open(const std::string& path, FileOpenMode mode) {
  return OpenWith(path, OpenAccess(mode), OPEN_EXISTING);
}

CResult<CFile> CFile::OpenOsPath(const std::string& osPath, FileOpenMode mode) {
  return CFileHandle::OpenOsPath(osPath, OpenAccess(mode), OPEN_EXISTING);
}

void CFile::Close() {
  if (m_handle != kNoHandle) {
    sys::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(m_handle, kNoHandle)));
  }
}

CResult<CFile> CFile::OpenForReading(const std::string& path) {
  return OpenWith(path, GENERIC_READ, OPEN_EXISTING);
}

CResult<CFile> CFile::OpenForAppending(const std::string& path) {
  return OpenWith(path, kAppendAccess, OPEN_ALWAYS);
}

CResult<CFile> CFile::OpenExistingForAppending(const std::string& path) {
  return OpenWith(path, kAppendAccess, OPEN_EXISTING);
}

CResult<CFile> CFile::CreateNewForAppending(const std::string& path) {
  return OpenWith(path, kAppendAccess, CREATE_NEW);
}

CResult<CFile> CFile::CreateEmpty(const std::string& path) {
  return OpenWith(path, GENERIC_WRITE, CREATE_ALWAYS);
}

CResult<CFile> CFile::OpenForWriting(const std::string& path) {
  return OpenWith(path, GENERIC_WRITE, OPEN_ALWAYS);
}

CResult<std::uint64_t> CFile::Size() const {
  LARGE_INTEGER size{};
  if (!sys::GetFileSizeEx(CFileHandle::Of(*this), &size)) {
    return LastError("GetFileSizeEx");
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

void CFile::AdviseSequentialReading() {
  // Windows takes this hint only when the file is opened (FILE_FLAG_SEQUENTIAL_SCAN), and reads
  // ahead on sequential reads by itself.
}

CResult<std::size_t> CFile::Read(void* buffer, std::size_t size) {
  auto read = ReadFully(CFileHandle::Of(*this), buffer, size, m_position, "ReadFile");
  if (read) {
    m_position += *read;
  }
  return read;
}

CResult<void> CFile::Write(std::string_view bytes) {
  auto written = WriteFully(CFileHandle::Of(*this), bytes, m_position, "WriteFile");
  if (written) {
    m_position += bytes.size();
  }
  return written;
}

CResult<std::size_t> CFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  return ReadFully(CFileHandle::Of(*this), buffer, size, offset, "ReadFile");
}

CResult<void> CFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  return WriteFully(CFileHandle::Of(*this), bytes, offset, "WriteFile");
}

CResult<void> CFile::Truncate(std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  HANDLE file = CFileHandle::Of(*this);
  if (sys::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) {
    return {};
  }
  if (GetLastError() != ERROR_ACCESS_DENIED) {
    return LastError("SetFileInformationByHandle");
  }
  // An appending handle may not cut (kAppendAccess): a second handle on the same file may.
  HANDLE writer = sys::ReOpenFile(file, GENERIC_WRITE, kShareAll, 0);
  if (writer == INVALID_HANDLE_VALUE) {
    return LastError("ReOpenFile");
  }
  const bool cut = sys::SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end);
  CError cause = cut ? CError{} : LastError("SetFileInformationByHandle");
  sys::CloseHandle(writer);
  if (!cut) {
    return cause;
  }
  return {};
}

CResult<void> CFile::Lock(FileLock lock) {
  // Windows locks bytes, and a locked byte refuses everybody else's reads and writes: the lock
  // is taken on one byte far past any file's end, which binds only those who lock it too.
  constexpr std::uint64_t kLockByte = std::uint64_t{1} << 62;
  OVERLAPPED at = At(kLockByte);
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (lock == FileLock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (!sys::LockFileEx(CFileHandle::Of(*this), flags, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CError cause = Win32Error(error, "LockFileEx");
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      cause.m_code = EWOULDBLOCK;
    }
    return cause;
  }
  return {};
}

CResult<bool> CFile::IsAt(const std::string& osPath) const {
  auto opened = IdentityOf(CFileHandle::Of(*this), osPath);
  if (!opened) {
    return opened.error();
  }
  auto named = IdentityAt(osPath);
  if (!named) {
    if (named.error().m_code == ENOENT) {
      return false;
    }
    return named.error();
  }
  return opened->SameFile(*named);
}

CResult<std::string> FinalOsPathOf(HANDLE file) {
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = sys::GetFinalPathNameByHandleW(file, resolved.data(),
                                                        static_cast<DWORD>(resolved.size()), 0);
    if (length == 0) {
      return LastError("GetFinalPathNameByHandleW");
    }
    if (length < resolved.size()) {
      resolved.resize(length);
      break;
    }
    resolved.resize(length);
  }
  // The answer always has the \\?\ prefix; a path that needs it gets it back at the next call.
  if (resolved.starts_with(L"\\\\?\\UNC\\")) {
    resolved = L"\\\\" + resolved.substr(8);
  } else if (resolved.starts_with(L"\\\\?\\")) {
    resolved = resolved.substr(4);
  }
  return Utf16ToUtf8(resolved);
}

std::string ResolvedOsPath(const std::string& path) {
  std::string osPath = ToOsPath(path);
  const auto widePath = WidePath(osPath, "CreateFileW");
  if (osPath.empty() || !widePath) {
    return osPath;
  }
  HANDLE handle = sys::CreateFileW(widePath->c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    return osPath;
  }
  auto resolved = FinalOsPathOf(handle);
  sys::CloseHandle(handle);
  return resolved ? *resolved : osPath;
}

}  // namespace platform
