#pragma once

#include <windows.h>

#include <cerrno>

#include "platform/system_call_faults.h"

// windows.h names the …W functions by their bare names too: platform::DeleteFile would become
// platform::DeleteFileW in every file that includes both. The backend calls the W forms by name.
#undef DeleteFile
#undef CopyFile
#undef MoveFile
#undef ReplaceFile

// The backend's file and folder calls, every one through this seam (system_call_faults.h): a test
// can count them and fail any one of them. A planned fault is given as an errno value and
// reaches the caller as the Win32 error a real call gives for that cause, through GetLastError
// as usual. No Win32 call is ever interrupted: a planned EINTR makes the call again here, as the
// POSIX seam does with a real one. The wrappers keep the system's own names and arguments.
namespace platform::sys {

// The Win32 error that a real call reports for the cause `error` (an errno value).
inline DWORD Win32ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_IO_DEVICE;  // EIO and whatever has no closer counterpart
  }
}

// Makes `call` unless the armed plan fails it; `failed` is the call's value on a failure.
template <typename Result, typename Call>
Result Through(SystemCallKind kind, Result failed, const Call& call) {
  int error = 0;
  while (system_call_seam::g_armed.load(std::memory_order_relaxed) &&
         system_call_seam::FailsByPlan(kind, error)) {
    if (error != EINTR) {
      SetLastError(Win32ErrorOfErrno(error));
      return failed;
    }
  }
  return call();
}

inline HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                          DWORD flags) {
  return Through(SystemCallKind::Open, INVALID_HANDLE_VALUE, [&] {
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
  });
}
inline HANDLE ReOpenFile(HANDLE file, DWORD access, DWORD share, DWORD flags) {
  return Through(SystemCallKind::Open, INVALID_HANDLE_VALUE,
                 [&] { return ::ReOpenFile(file, access, share, flags); });
}
// Never made again: the handle is released whatever the call reports, also when a plan fails it.
inline BOOL CloseHandle(HANDLE handle) {
  int error = 0;
  if (system_call_seam::g_armed.load(std::memory_order_relaxed) &&
      system_call_seam::FailsByPlan(SystemCallKind::Close, error)) {
    ::CloseHandle(handle);
    SetLastError(Win32ErrorOfErrno(error));
    return FALSE;
  }
  return ::CloseHandle(handle);
}
inline BOOL FindClose(HANDLE search) {
  int error = 0;
  if (system_call_seam::g_armed.load(std::memory_order_relaxed) &&
      system_call_seam::FailsByPlan(SystemCallKind::Close, error)) {
    ::FindClose(search);
    SetLastError(Win32ErrorOfErrno(error));
    return FALSE;
  }
  return ::FindClose(search);
}
inline BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* at) {
  return Through(SystemCallKind::Read, FALSE,
                 [&] { return ::ReadFile(file, buffer, size, read, at); });
}
inline BOOL WriteFile(HANDLE file, const void* bytes, DWORD size, DWORD* written, OVERLAPPED* at) {
  return Through(SystemCallKind::Write, FALSE,
                 [&] { return ::WriteFile(file, bytes, size, written, at); });
}
inline BOOL FlushFileBuffers(HANDLE file) {
  return Through(SystemCallKind::Sync, FALSE, [&] { return ::FlushFileBuffers(file); });
}
inline DWORD GetFileAttributesW(const wchar_t* path) {
  return Through(SystemCallKind::Status, INVALID_FILE_ATTRIBUTES,
                 [&] { return ::GetFileAttributesW(path); });
}
inline BOOL GetFileAttributesExW(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return Through(SystemCallKind::Status, FALSE,
                 [&] { return ::GetFileAttributesExW(path, GetFileExInfoStandard, data); });
}
inline BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  return Through(SystemCallKind::Status, FALSE,
                 [&] { return ::GetFileInformationByHandle(file, information); });
}
inline BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  return Through(SystemCallKind::Status, FALSE, [&] { return ::GetFileSizeEx(file, size); });
}
inline DWORD GetFileType(HANDLE file) {
  return Through(SystemCallKind::Status, DWORD{FILE_TYPE_UNKNOWN},
                 [&] { return ::GetFileType(file); });
}
inline DWORD GetFinalPathNameByHandleW(HANDLE file, wchar_t* path, DWORD size, DWORD flags) {
  return Through(SystemCallKind::Status, DWORD{0},
                 [&] { return ::GetFinalPathNameByHandleW(file, path, size, flags); });
}
inline BOOL DeviceIoControl(HANDLE file, DWORD code, void* in, DWORD inSize, void* out,
                            DWORD outSize, DWORD* returned) {
  return Through(SystemCallKind::Status, FALSE, [&] {
    return ::DeviceIoControl(file, code, in, inSize, out, outSize, returned, nullptr);
  });
}
inline BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position,
                             DWORD method) {
  return Through(SystemCallKind::Seek, FALSE,
                 [&] { return ::SetFilePointerEx(file, distance, position, method); });
}
// The size of a file (FileEndOfFileInfo) is a cut; its times and attributes (FileBasicInfo) and
// whether it goes when closed (FileDispositionInfo) are attributes of the file.
inline BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* value,
                                       DWORD size) {
  const SystemCallKind kind =
      type == FileEndOfFileInfo ? SystemCallKind::Truncate : SystemCallKind::Attributes;
  return Through(kind, FALSE,
                 [&] { return ::SetFileInformationByHandle(file, type, value, size); });
}
inline BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return Through(SystemCallKind::Rename, FALSE, [&] { return ::MoveFileExW(from, to, flags); });
}
inline BOOL ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement, DWORD flags) {
  return Through(SystemCallKind::Rename, FALSE, [&] {
    return ::ReplaceFileW(replaced, replacement, nullptr, flags, nullptr, nullptr);
  });
}
inline BOOLEAN CreateSymbolicLinkW(const wchar_t* link, const wchar_t* target, DWORD flags) {
  return Through(SystemCallKind::Link, BOOLEAN{FALSE},
                 [&] { return ::CreateSymbolicLinkW(link, target, flags); });
}
inline BOOL DeleteFileW(const wchar_t* path) {
  return Through(SystemCallKind::Remove, FALSE, [&] { return ::DeleteFileW(path); });
}
inline BOOL RemoveDirectoryW(const wchar_t* path) {
  return Through(SystemCallKind::Remove, FALSE, [&] { return ::RemoveDirectoryW(path); });
}
inline BOOL CreateDirectoryW(const wchar_t* path, SECURITY_ATTRIBUTES* security = nullptr) {
  return Through(SystemCallKind::CreateFolder, FALSE,
                 [&] { return ::CreateDirectoryW(path, security); });
}
inline HANDLE FindFirstFileExW(const wchar_t* pattern, WIN32_FIND_DATAW* data) {
  return Through(SystemCallKind::ReadFolder, INVALID_HANDLE_VALUE, [&] {
    return ::FindFirstFileExW(pattern, FindExInfoBasic, data, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  });
}
inline BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) {
  return Through(SystemCallKind::ReadFolder, FALSE, [&] { return ::FindNextFileW(search, data); });
}
inline BOOL LockFileEx(HANDLE file, DWORD flags, DWORD lengthLow, DWORD lengthHigh,
                       OVERLAPPED* at) {
  return Through(SystemCallKind::Lock, FALSE,
                 [&] { return ::LockFileEx(file, flags, 0, lengthLow, lengthHigh, at); });
}

}  // namespace platform::sys
