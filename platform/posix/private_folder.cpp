#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/system_calls.h"

namespace platform {

namespace {

// What a refused folder's cause names: no call failed, the folder's owner or mode did.
constexpr const char* kNotPrivate = "use as private folder";

// A folder nobody but this user can own or reach into: another user's folder, or one with group
// or other bits, could be read, replaced or taken over by someone else.
bool IsPrivateFolder(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// An absolute folder named by the environment variable `name`, ending in "/"; "" when it is not
// set or not absolute.
std::string FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  std::string folder = value;
  return folder.back() == '/' ? folder : folder + "/";
}

// Makes the folder `folder` with mode 0700 unless something is there, then gives the status of
// what is there (of a link itself with `ofLink`). When nothing is, the cause is why it could not
// be made.
CResult<struct stat> MadeFolderStatus(const std::string& folder, bool ofLink) {
  const int made = sys::mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
  struct stat status {};
  if ((ofLink ? sys::lstat(folder.c_str(), &status) : sys::stat(folder.c_str(), &status)) == 0) {
    return status;
  }
  if (errno == ENOENT && made != 0 && made != EEXIST) {
    return CError::System(made, "mkdir", folder);
  }
  return CError::FromErrno(ofLink ? "lstat" : "stat", folder);
}

// The user's cache folder ($XDG_CACHE_HOME, or .cache in the home folder), made with mode 0700
// when missing; a failure when there is none or someone else could change what is in it.
CResult<std::string> UserCacheFolder() {
  std::string cache = FolderFromEnvironment("XDG_CACHE_HOME");
  if (cache.empty()) {
    std::string home = FolderFromEnvironment("HOME");
    if (home.empty()) {
      return CError::System(ENOENT, "find the home folder");
    }
    cache = home + ".cache/";
  }
  auto status = MadeFolderStatus(cache, false);
  if (!status) {
    return status.error();
  }
  // It may be a link (to a larger disk) and need not be private, but it must be the user's and
  // writable by nobody else, or our folder inside it could be swapped for another.
  if (!S_ISDIR(status->st_mode) || (status->st_uid != geteuid() && status->st_uid != 0) ||
      (status->st_mode & 022) != 0) {
    return CError::System(EACCES, kNotPrivate, cache);
  }
  return cache;
}

}  // namespace

CResult<std::string> UserRuntimeFolder() {
  struct stat status {};
  std::string runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    if (sys::stat(runtime.c_str(), &status) == 0) {
      if (IsPrivateFolder(status)) {
        return runtime;
      }
    } else if (errno != ENOENT && errno != ENOTDIR) {
      // The folder may be there, only unseen now: a lock taken elsewhere would let a second
      // instance run beside one that found it.
      return CError::FromErrno("stat", runtime);
    }
  }
  // Never a shared folder such as /tmp: another user could create our name there first.
  auto cache = UserCacheFolder();
  if (!cache) {
    return cache.error();
  }
  std::string folder = *cache + "kestrane";
  // lstat: a link planted under our name is not our folder.
  auto made = MadeFolderStatus(folder, true);
  if (!made) {
    return made.error();
  }
  if (!IsPrivateFolder(*made)) {
    return CError::System(EACCES, kNotPrivate, folder);
  }
  return folder + "/";
}

CResult<std::string> CreatePrivateFolder(const std::string& prefix) {
  auto runtime = UserRuntimeFolder();
  if (!runtime) {
    return runtime;
  }
  std::string pattern = *runtime + prefix + "-XXXXXX";
  // mkdtemp makes the folder with mode 0700 under a name nobody else has taken.
  if (mkdtemp(pattern.data()) == nullptr) {
    return CError::FromErrno("mkdtemp", pattern);
  }
  return pattern + "/";
}

void RemoveSocketAndFolder(const std::string& socketPath, const std::string& folder) {
  sys::unlink(socketPath.c_str());
  sys::rmdir(folder.c_str());
}

}  // namespace platform
