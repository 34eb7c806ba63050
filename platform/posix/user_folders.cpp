#include "platform/user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

namespace platform {

namespace {

// The absolute folder named by the environment variable `name`, ending in "/", windows-1251;
// "" when the variable is unset or not absolute (the base-directory rules ignore relative ones).
std::string AbsoluteFolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  return WithTrailingSeparator(Utf8ToAnsi(value));
}

}  // namespace

std::string UserDataFolder() {
  std::string data = AbsoluteFolderFromEnvironment("XDG_DATA_HOME");
  if (!data.empty()) {
    return data;
  }
  std::string home = AbsoluteFolderFromEnvironment("HOME");
  return home.empty() ? std::string() : home + ".local/share/";
}

bool CanCreateEntriesIn(const std::string& folder) {
  const std::string osPath = ToOsPath(folder);
  // AT_EACCESS: the effective user's rights, the ones the later calls will have.
  return IsFolder(folder) && sys::faccessat(AT_FDCWD, osPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

CResult<void> MakeUserFolder(const std::string& folder) {
  std::string osPath = ToOsPath(folder);
  while (osPath.size() > 1 && osPath.back() == '/') {
    osPath.pop_back();
  }
  if (osPath.empty() || osPath.front() != '/') {
    return CError::System(EINVAL, "mkdir", osPath);
  }
  // Each level from the top: one that exists is kept as it is; one that is missing is made
  // private, as the base-directory rules ask of a data folder the program creates.
  for (std::size_t slash = osPath.find('/', 1);; slash = osPath.find('/', slash + 1)) {
    const std::string level = osPath.substr(0, slash);
    if (sys::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
      return CError::FromErrno("mkdir", level);
    }
    if (slash == std::string::npos) {
      break;
    }
  }
  struct stat status {};
  if (sys::stat(osPath.c_str(), &status) != 0) {
    return CError::FromErrno("stat", osPath);
  }
  if (!S_ISDIR(status.st_mode)) {
    return CError::System(ENOTDIR, "stat", osPath);
  }
  // Not a call's failure but the rule's: "another user or group may change it".
  if (status.st_uid != geteuid() || (status.st_mode & 022) != 0) {
    return CError::System(EPERM, "stat", osPath);
  }
  return {};
}

}  // namespace platform
