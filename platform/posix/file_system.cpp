#include "platform/file_system.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/code_page.h"
#include "platform/posix/system_calls.h"

namespace platform {

std::string ToOsPath(std::string_view path) {
  std::string osPath = AnsiToUtf8(path);
  std::replace(osPath.begin(), osPath.end(), '\\', '/');
  return osPath;
}

std::string WithTrailingSeparator(std::string folder) {
  // A backslash is a separator too where paths meet the file system; doubling it would change
  // nothing there but the path's text.
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
    folder += '/';
  }
  return folder;
}

bool PathExists(const std::string& path) {
  return sys::access(ToOsPath(path).c_str(), F_OK) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return sys::stat(ToOsPath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

CResult<bool> IsFolderChecked(const std::string& path) {
  struct stat status {};
  const std::string osPath = ToOsPath(path);
  if (sys::stat(osPath.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return false;
    }
    return CError::FromErrno("stat", osPath);
  }
  return S_ISDIR(status.st_mode);
}

namespace {

// The outcome of the system call `operation` on `osPath`, which answered 0 or -1 with errno.
CResult<void> Checked(int status, const char* operation, const std::string& osPath) {
  if (status != 0) {
    return CError::FromErrno(operation, osPath);
  }
  return {};
}

// A regular file without its owner's write bit is read-only for every process, root included:
// it is neither removed nor replaced. A symbolic link is not the file it names.
bool IsReadOnlyFile(const std::string& osPath) {
  struct stat status {};
  return sys::lstat(osPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & S_IWUSR) == 0;
}

}  // namespace

CResult<void> CreateFolder(const std::string& path) {
  if (path.empty()) {
    return CError::System(ENOENT, "mkdir");
  }
  std::string osPath = ToOsPath(path);
  return Checked(sys::mkdir(osPath.c_str(), 0777), "mkdir", osPath);
}

CResult<void> DeleteFile(const std::string& path) {
  std::string osPath = ToOsPath(path);
  struct stat status {};
  // A symbolic link to a folder counts as a folder: unlink() would remove it, and folders are
  // never deleted here.
  if (sys::stat(osPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return CError::System(EISDIR, "unlink", osPath);
  }
  if (IsReadOnlyFile(osPath)) {
    return CError::System(EACCES, "unlink", osPath);
  }
  return Checked(sys::unlink(osPath.c_str()), "unlink", osPath);
}

CResult<void> MoveFileReplacing(const std::string& source, const std::string& target) {
  std::string osSource = ToOsPath(source);
  std::string osTarget = ToOsPath(target);
  struct stat targetStatus {};
  // rename() would silently replace an empty folder; only a file target may be replaced.
  if (sys::lstat(osTarget.c_str(), &targetStatus) == 0 && S_ISDIR(targetStatus.st_mode)) {
    return CError::System(EISDIR, "rename", osTarget);
  }
  if (osSource.empty()) {
    return CError::System(ENOENT, "rename");
  }
  if (IsReadOnlyFile(osTarget)) {
    return CError::System(EACCES, "rename", osTarget);
  }
  return Checked(sys::rename(osSource.c_str(), osTarget.c_str()), "rename", osSource);
}

CResult<std::uint64_t> FileSizeByPath(const std::string& path) {
  struct stat status {};
  std::string osPath = ToOsPath(path);
  if (sys::stat(osPath.c_str(), &status) != 0) {
    return CError::FromErrno("stat", osPath);
  }
  return static_cast<std::uint64_t>(status.st_size);
}

std::string ProgramFilePath() {
  std::string buffer(4096, '\0');
  ssize_t length = sys::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return {};
  }
  buffer.resize(static_cast<std::size_t>(length));
  return Utf8ToAnsi(buffer);
}

CResult<void> SetCurrentFolder(const std::string& folder) {
  const std::string osPath = ToOsPath(folder);
  return Checked(chdir(osPath.c_str()), "chdir", osPath);
}

}  // namespace platform
