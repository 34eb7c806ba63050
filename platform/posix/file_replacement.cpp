#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/posix/file_handle.h"
#include "platform/posix/system_calls.h"
#include "platform/random_token.h"

namespace platform {

namespace {

std::string FolderOf(const std::string& osPath) {
  const std::size_t slash = osPath.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : osPath.substr(0, slash);
}

// A hidden name for a file in `folder` that is short whatever the target's name: a target name
// at the length limit leaves no room for anything built from it.
CResult<std::string> ShortNameIn(const std::string& folder) {
  auto random = RandomHex(6);
  if (!random) {
    return random;
  }
  return folder + "/.kestrane-" + *random + ".tmp";
}

// The folder for staged content that cannot lie beside its target.
std::string SystemTemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

struct CStagedFile {
  CFile m_file;
  std::string m_osPath;  // "" for an unnamed file
};

CResult<CStagedFile> CreateStagedFile(const std::string& folder, StagingFile kind) {
  if (kind == StagingFile::UnnamedWhereSupported) {
    auto unnamed = CDescriptor::Open(folder, O_TMPFILE | O_RDWR, 0666);
    if (unnamed) {
      return CStagedFile{CFileHandle::Adopt(std::move(*unnamed)), {}};
    }
    // Older kernels and some file systems have no unnamed files; anything else is a real cause.
    const CError cause = unnamed.error();
    if (cause != CError::System(EOPNOTSUPP) && cause != CError::System(EISDIR) &&
        cause != CError::System(EINVAL)) {
      return cause;
    }
  }
  for (int attempt = 0;; ++attempt) {
    auto osPath = ShortNameIn(folder);
    if (!osPath) {
      return osPath.error();
    }
    auto named = CDescriptor::Open(*osPath, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (named) {
      return CStagedFile{CFileHandle::Adopt(std::move(*named)), std::move(*osPath)};
    }
    if (named.error() != CError::System(EEXIST) || attempt == 15) {
      return named.error();
    }
  }
}

// Gives the unnamed file open as `descriptor` the name `osPath`; false (errno set) when it cannot,
// EEXIST among others: a link never replaces a name.
bool LinkUnnamed(int descriptor, const std::string& osPath) {
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  if (sys::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, osPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno != ENOENT || sys::access("/proc/self/fd", F_OK) == 0) {
    return false;
  }
  // No /proc: by the descriptor itself, which only a privileged process may do.
  return sys::linkat(descriptor, "", AT_FDCWD, osPath.c_str(), AT_EMPTY_PATH) == 0;
}

// A file without its owner's write bit is read-only for every process: root could change it, but
// must not.
bool IsReadOnly(const struct stat& status) {
  return (status.st_mode & S_IWUSR) == 0;
}

// True when the target's folder lets this process add a name and take the target's away.
bool FolderTakesNewEntries(const std::string& folder, const struct stat& target) {
  struct stat status {};
  if (sys::stat(folder.c_str(), &status) != 0 || IsReadOnly(status)) {
    return false;
  }
  // In a sticky folder only the owner of the folder or of the file may rename over the file.
  return (status.st_mode & S_ISVTX) == 0 || status.st_uid == geteuid() ||
         target.st_uid == geteuid();
}

// Gives the staged file the target's owner, group and permission bits; false when it cannot have
// the owner or group (a process without privilege gives a file only its own user and groups).
bool TakeOverOwnerAndMode(int descriptor, const struct stat& target) {
  struct stat own {};
  if (sys::fstat(descriptor, &own) != 0) {
    return false;
  }
  if ((own.st_uid != target.st_uid || own.st_gid != target.st_gid) &&
      sys::fchown(descriptor, target.st_uid, target.st_gid) != 0) {
    return false;
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  return sys::fchmod(descriptor, target.st_mode & 07777) == 0;
}

bool IsPermissionError(const CError& cause) {
  return cause == CError::System(EACCES) || cause == CError::System(EPERM);
}

}  // namespace

void CFileReplacement::CRemover::operator()(std::string* osPath) const {
  sys::unlink(osPath->c_str());
  delete osPath;
}

CResult<CFileReplacement> CFileReplacement::Begin(const std::string& osTarget,
                                                  InPlaceWriting inPlace, StagingFile staging) {
  if (osTarget.empty()) {
    return CError::System(ENOENT, "open");
  }
  struct stat target {};
  const bool exists = sys::stat(osTarget.c_str(), &target) == 0;
  // A link loop (ELOOP) or a path through a file (ENOTDIR) names nothing a file could replace.
  if (!exists && errno != ENOENT) {
    return CError::FromErrno("stat", osTarget);
  }
  if (exists) {
    if (!S_ISREG(target.st_mode)) {
      return CError::System(S_ISDIR(target.st_mode) ? EISDIR : EINVAL, "open", osTarget);
    }
    if (IsReadOnly(target)) {
      return CError::System(EACCES, "open", osTarget);
    }
    // Somebody else's file that we may not write is not ours to replace either.
    if (sys::access(osTarget.c_str(), W_OK) != 0) {
      return CError::FromErrno("access", osTarget);
    }
  }
  const std::string folder = FolderOf(osTarget);
  const bool folderTakesEntries = !exists || FolderTakesNewEntries(folder, target);
  if (!exists || (target.st_nlink == 1 && folderTakesEntries)) {
    auto staged = CreateStagedFile(folder, staging);
    if (!staged && !(exists && IsPermissionError(staged.error()))) {
      return staged.error();
    }
    if (staged) {
      CFileReplacement replacement(osTarget, std::move(staged->m_file), false);
      replacement.m_targetExisted = exists;
      if (!staged->m_osPath.empty()) {
        replacement.m_name.reset(new std::string(std::move(staged->m_osPath)));
      }
      if (!exists || TakeOverOwnerAndMode(CFileHandle::Of(replacement.m_file), target)) {
        return replacement;
      }
    }
  }
  // In place: the folder refuses us a new entry, the file has other names that a rename would
  // leave with the old content, or a new file could not keep its owner. Atomicity is impossible
  // here; the content is written over the old one.
  // Without blocking (inside OpenOsPath): what stood there at the check may be a FIFO now.
  auto targetFile = CFileHandle::OpenOsPath(osTarget, O_WRONLY);
  if (!targetFile) {
    return targetFile.error();
  }
  if (inPlace == InPlaceWriting::Direct) {
    if (sys::ftruncate(CFileHandle::Of(*targetFile), 0) != 0) {
      return CError::FromErrno("ftruncate", osTarget);
    }
    CFileReplacement replacement(osTarget, std::move(*targetFile), true);
    replacement.m_targetExisted = true;
    return replacement;
  }
  // Staged beside the target where the folder allows, else in the system's temporary folder;
  // nameless at once, since nobody needs to find it.
  auto staged = CreateStagedFile(folderTakesEntries ? folder : SystemTemporaryFolder(),
                                 StagingFile::UnnamedWhereSupported);
  if (!staged && folderTakesEntries) {
    staged = CreateStagedFile(SystemTemporaryFolder(), StagingFile::UnnamedWhereSupported);
  }
  if (!staged) {
    return staged.error();
  }
  if (!staged->m_osPath.empty()) {
    sys::unlink(staged->m_osPath.c_str());
  }
  CFileReplacement replacement(osTarget, std::move(staged->m_file), true);
  replacement.m_targetExisted = true;
  replacement.m_target = std::move(*targetFile);
  return replacement;
}

CResult<void> CFileReplacement::Commit() {
  if (m_target) {
    return CopyOverTarget();
  }
  if (sys::fsync(CFileHandle::Of(m_file)) != 0) {
    return CError::FromErrno("fsync", m_osTarget);
  }
  return m_inPlace ? CResult<void>() : RenameOverTarget();
}

CResult<void> CFileReplacement::RenameOverTarget() {
  if (!m_name) {
    // A new target appears under its name complete, or not at all.
    if (!m_targetExisted && LinkUnnamed(CFileHandle::Of(m_file), m_osTarget)) {
      return {};
    }
    if (m_targetExisted || errno == EEXIST) {
      // A link never replaces a name: the file gets a short one first, renamed over the target.
      for (int attempt = 0;; ++attempt) {
        auto osPath = ShortNameIn(FolderOf(m_osTarget));
        if (!osPath) {
          return osPath.error();
        }
        if (LinkUnnamed(CFileHandle::Of(m_file), *osPath)) {
          m_name.reset(new std::string(std::move(*osPath)));
          break;
        }
        if (errno != EEXIST || attempt == 15) {
          return CError::FromErrno("linkat", *osPath);
        }
      }
    } else {
      return CError::FromErrno("linkat", m_osTarget);
    }
  }
  m_file.Close();
  if (sys::rename(m_name->c_str(), m_osTarget.c_str()) != 0) {
    return CError::FromErrno("rename", m_osTarget);
  }
  // The name is the target's now: freed without removing it.
  std::unique_ptr<std::string> committed(m_name.release());
  return {};
}

CResult<void> CFileReplacement::CopyOverTarget() {
  const int from = CFileHandle::Of(m_file);
  const int to = CFileHandle::Of(*m_target);
  struct stat staged {};
  if (sys::fstat(from, &staged) != 0) {
    return CError::FromErrno("fstat");
  }
  const auto size = static_cast<std::uint64_t>(staged.st_size);
  std::vector<char> buffer(std::min<std::uint64_t>(size, 1 << 20));
  for (std::uint64_t at = 0; at < size;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, buffer.size()));
    ssize_t count;
    do {
      count = sys::pread(from, buffer.data(), piece, static_cast<off_t>(at));
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      return count < 0 ? CError::FromErrno("pread") : CError::System(EIO, "pread");
    }
    for (ssize_t written = 0; written < count;) {
      ssize_t step =
          sys::pwrite(to, buffer.data() + written, static_cast<std::size_t>(count - written),
                      static_cast<off_t>(at) + written);
      if (step < 0 && errno == EINTR) {
        continue;
      }
      if (step <= 0) {
        return step < 0 ? CError::FromErrno("pwrite", m_osTarget)
                        : CError::System(EIO, "pwrite", m_osTarget);
      }
      written += step;
    }
    at += static_cast<std::uint64_t>(count);
  }
  if (sys::ftruncate(to, static_cast<off_t>(size)) != 0) {
    return CError::FromErrno("ftruncate", m_osTarget);
  }
  if (sys::fsync(to) != 0) {
    return CError::FromErrno("fsync", m_osTarget);
  }
  return {};
}

}  // namespace platform
