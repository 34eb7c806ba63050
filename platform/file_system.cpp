#include "platform/file_system.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/code_page.h"

namespace platform {

std::string ToOsPath(std::string_view path) {
  std::string osPath = AnsiToUtf8(path);
  std::replace(osPath.begin(), osPath.end(), '\\', '/');
  return osPath;
}

bool PathExists(const std::string& path) {
  return access(ToOsPath(path).c_str(), F_OK) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(ToOsPath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreateFolder(const std::string& path) {
  return !path.empty() && mkdir(ToOsPath(path).c_str(), 0777) == 0;
}

bool DeleteFile(const std::string& path) {
  std::string osPath = ToOsPath(path);
  struct stat status {};
  // A symbolic link to a folder counts as a folder: unlink() would remove it, and folders are
  // never deleted here.
  if (stat(osPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return false;
  }
  return unlink(osPath.c_str()) == 0;
}

bool MoveFileReplacing(const std::string& source, const std::string& target) {
  std::string osSource = ToOsPath(source);
  std::string osTarget = ToOsPath(target);
  struct stat targetStatus {};
  // rename() would silently replace an empty folder; only a file target may be replaced.
  if (lstat(osTarget.c_str(), &targetStatus) == 0 && S_ISDIR(targetStatus.st_mode)) {
    return false;
  }
  return !osSource.empty() && rename(osSource.c_str(), osTarget.c_str()) == 0;
}

std::optional<std::uint64_t> FileSizeByPath(const std::string& path) {
  struct stat status {};
  if (stat(ToOsPath(path).c_str(), &status) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

std::string ProgramFilePath() {
  std::string buffer(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return {};
  }
  buffer.resize(static_cast<std::size_t>(length));
  return Utf8ToAnsi(buffer);
}

}  // namespace platform
