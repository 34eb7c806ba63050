#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/code_page.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

std::string ToOsPath(std::string_view path) {
  std::string osPath = AnsiToUtf8(path);
  std::replace(osPath.begin(), osPath.end(), '/', '\\');
  return osPath;
}

std::string WithTrailingSeparator(std::string folder) {
  // A slash is a separator too where paths meet the file system; doubling it would change
  // nothing there but the path's text.
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
    folder += '\\';
  }
  return folder;
}

namespace {

// The attributes of what is at `osPath`, INVALID_FILE_ATTRIBUTES when nothing is or the path is
// longer than the system takes (ERROR_FILENAME_EXCED_RANGE then, as the system says it).
DWORD AttributesAt(const std::string& osPath) {
  const auto widePath = WidePath(osPath, "GetFileAttributesW");
  if (!widePath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_FILE_ATTRIBUTES;
  }
  return sys::GetFileAttributesW(widePath->c_str());
}

bool IsFolderAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "Nothing there" in the ways a path can say it: no such file, no such folder on the way, or a
// file where the path needs a folder.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY || error == ERROR_BAD_NETPATH;
}

// A read-only file is neither removed nor replaced, whoever asks, as on POSIX systems a file
// without its owner's write bit. A link is not the file it names.
bool IsReadOnlyFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ==
             FILE_ATTRIBUTE_READONLY;
}

CResult<void> Checked(BOOL done, const char* operation, const std::string& osPath) {
  if (!done) {
    return LastError(operation, osPath);
  }
  return {};
}

}  // namespace

bool PathExists(const std::string& path) {
  return !path.empty() && AttributesAt(ToOsPath(path)) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  return !path.empty() && IsFolderAttribute(AttributesAt(ToOsPath(path)));
}

CResult<bool> IsFolderChecked(const std::string& path) {
  const std::string osPath = ToOsPath(path);
  if (osPath.empty()) {
    return false;
  }
  const auto widePath = WidePath(osPath, "GetFileAttributesW");
  if (!widePath) {
    return widePath.error();
  }
  const DWORD attributes = sys::GetFileAttributesW(widePath->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (IsMissing(error)) {
      return false;
    }
    return Win32Error(error, "GetFileAttributesW", osPath);
  }
  return IsFolderAttribute(attributes);
}

CResult<void> CreateFolder(const std::string& path) {
  if (path.empty()) {
    return CError::System(ENOENT, "CreateDirectoryW");
  }
  const std::string osPath = ToOsPath(path);
  const auto widePath = WidePath(osPath, "CreateDirectoryW");
  if (!widePath) {
    return widePath.error();
  }
  return Checked(sys::CreateDirectoryW(widePath->c_str()), "CreateDirectoryW", osPath);
}

CResult<void> DeleteFile(const std::string& path) {
  const std::string osPath = ToOsPath(path);
  const auto widePath = WidePath(osPath, "DeleteFileW");
  if (!widePath) {
    return widePath.error();
  }
  const DWORD attributes = sys::GetFileAttributesW(widePath->c_str());
  // A link to a folder is a folder here (DeleteFileW would refuse it too).
  if (IsFolderAttribute(attributes)) {
    return CError::System(EISDIR, "DeleteFileW", osPath);
  }
  if (IsReadOnlyFile(attributes)) {
    return CError::System(EACCES, "DeleteFileW", osPath);
  }
  return Checked(sys::DeleteFileW(widePath->c_str()), "DeleteFileW", osPath);
}

CResult<void> MoveFileReplacing(const std::string& source, const std::string& target) {
  const std::string osSource = ToOsPath(source);
  const std::string osTarget = ToOsPath(target);
  const auto wideSource = WidePath(osSource, "MoveFileExW");
  const auto wideTarget = WidePath(osTarget, "MoveFileExW");
  if (!wideSource || !wideTarget) {
    return wideSource ? wideTarget.error() : wideSource.error();
  }
  const DWORD targetAttributes = sys::GetFileAttributesW(wideTarget->c_str());
  if (IsFolderAttribute(targetAttributes)) {
    return CError::System(EISDIR, "MoveFileExW", osTarget);
  }
  if (osSource.empty()) {
    return CError::System(ENOENT, "MoveFileExW");
  }
  if (IsReadOnlyFile(targetAttributes)) {
    return CError::System(EACCES, "MoveFileExW", osTarget);
  }
  // A folder replaces nothing: it moves only to a name that is free, as rename() on POSIX takes
  // it nowhere but in place of an empty folder (refused above). Windows documents that
  // MOVEFILE_REPLACE_EXISTING is not for folders, and Wine 8.0 puts the folder in a file's place
  // with it, the file gone; without the flag the call itself refuses a name that is taken.
  const DWORD sourceAttributes = sys::GetFileAttributesW(wideSource->c_str());
  if (sourceAttributes == INVALID_FILE_ATTRIBUTES && !IsMissing(GetLastError())) {
    return LastError("GetFileAttributesW", osSource);  // a folder or not: unknown
  }
  const bool folderSource = IsFolderAttribute(sourceAttributes);
  if (folderSource && targetAttributes != INVALID_FILE_ATTRIBUTES) {
    return CError::System(ENOTDIR, "MoveFileExW", osTarget);
  }
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails (ERROR_NOT_SAME_DEVICE, EXDEV).
  return Checked(sys::MoveFileExW(wideSource->c_str(), wideTarget->c_str(),
                                  folderSource ? 0 : MOVEFILE_REPLACE_EXISTING),
                 "MoveFileExW", osSource);
}

CResult<std::uint64_t> FileSizeByPath(const std::string& path) {
  const std::string osPath = ToOsPath(path);
  const auto widePath = WidePath(osPath, "GetFileAttributesExW");
  if (!widePath) {
    return widePath.error();
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!sys::GetFileAttributesExW(widePath->c_str(), &data)) {
    return LastError("GetFileAttributesExW", osPath);
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string ProgramFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return Utf16ToAnsi(path);
    }
    path.resize(path.size() * 2);  // cut off: the buffer was too small
  }
}

CResult<void> SetCurrentFolder(const std::string& folder) {
  const std::string osPath = ToOsPath(folder);
  const auto widePath = WidePath(osPath, "SetCurrentDirectoryW");
  if (!widePath) {
    return widePath.error();
  }
  return Checked(SetCurrentDirectoryW(widePath->c_str()), "SetCurrentDirectoryW", osPath);
}

}  // namespace platform
