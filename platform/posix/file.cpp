#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/posix/file_handle.h"
#include "platform/posix/system_calls.h"

namespace platform {

CResult<CFile> CFileHandle::OpenOsPath(const std::string& osPath, int flags) {
  // Without blocking: opening a FIFO waits for its other end, forever if none comes. Only a
  // regular file is a file here; a folder, a FIFO or a device (whose data never ends) is not.
  auto descriptor = CDescriptor::Open(osPath, flags | O_NONBLOCK);
  if (!descriptor) {
    return descriptor.error();
  }
  CFile file = Adopt(std::move(*descriptor));
  const int opened = Of(file);
  struct stat status {};
  if (sys::fstat(opened, &status) != 0) {
    return CError::FromErrno("fstat", osPath);
  }
  if (!S_ISREG(status.st_mode)) {
    return CError::System(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, "open", osPath);
  }
  if (fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0) {
    return CError::FromErrno("fcntl", osPath);
  }
  return file;
}

namespace {

int OpenFlags(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::ReadExisting:
      return O_RDONLY;
    case FileOpenMode::ReadWriteExisting:
      return O_RDWR;
  }
  return O_RDONLY;
}

CResult<CFile> OpenWithFlags(const std::string& path, int flags) {
  return CFileHandle::OpenOsPath(ToOsPath(path), flags);
}

}  // namespace

CResult<CFile> CFile::Open(const std::string& path, FileOpenMode mode) {
  return OpenWithFlags(path, OpenFlags(mode));
}

CResult<CFile> CFile::OpenOsPath(const std::string& osPath, FileOpenMode mode) {
  return CFileHandle::OpenOsPath(osPath, OpenFlags(mode));
}

void CFile::Close() {
  if (m_handle != kNoHandle) {
    sys::close(static_cast<int>(std::exchange(m_handle, kNoHandle)));
  }
}

CResult<CFile> CFile::OpenForReading(const std::string& path) {
  return OpenWithFlags(path, O_RDONLY);
}

CResult<CFile> CFile::OpenForAppending(const std::string& path) {
  return OpenWithFlags(path, O_WRONLY | O_CREAT | O_APPEND);
}

CResult<CFile> CFile::OpenExistingForAppending(const std::string& path) {
  return OpenWithFlags(path, O_WRONLY | O_APPEND);
}

CResult<CFile> CFile::CreateNewForAppending(const std::string& path) {
  return OpenWithFlags(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
}

CResult<CFile> CFile::CreateEmpty(const std::string& path) {
  return OpenWithFlags(path, O_WRONLY | O_CREAT | O_TRUNC);
}

CResult<CFile> CFile::OpenForWriting(const std::string& path) {
  return OpenWithFlags(path, O_WRONLY | O_CREAT);
}

CResult<std::uint64_t> CFile::Size() const {
  struct stat status {};
  if (sys::fstat(CFileHandle::Of(*this), &status) != 0) {
    return CError::FromErrno("fstat");
  }
  return static_cast<std::uint64_t>(status.st_size);
}

void CFile::AdviseSequentialReading() {
  posix_fadvise(CFileHandle::Of(*this), 0, 0, POSIX_FADV_SEQUENTIAL);
}

CResult<std::size_t> CFile::Read(void* buffer, std::size_t size) {
  auto* at = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    ssize_t count = sys::read(CFileHandle::Of(*this), at + total,
                              std::min<std::size_t>(size - total, SSIZE_MAX));
    if (count < 0) {
      return CError::FromErrno("read");
    }
    if (count == 0) {
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  return total;
}

CResult<void> CFile::Write(std::string_view bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    ssize_t count = sys::write(CFileHandle::Of(*this), bytes.data() + total,
                               std::min<std::size_t>(bytes.size() - total, SSIZE_MAX));
    if (count < 0) {
      return CError::FromErrno("write");
    }
    total += static_cast<std::size_t>(count);
  }
  return {};
}

CResult<std::size_t> CFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  auto* at = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    const ssize_t count = sys::pread(CFileHandle::Of(*this), at + total,
                                     std::min<std::size_t>(size - total, SSIZE_MAX),
                                     static_cast<off_t>(offset + total));
    if (count < 0) {
      return CError::FromErrno("pread");
    }
    if (count == 0) {
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  return total;
}

CResult<void> CFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t count = sys::pwrite(CFileHandle::Of(*this), bytes.data() + total,
                                      std::min<std::size_t>(bytes.size() - total, SSIZE_MAX),
                                      static_cast<off_t>(offset + total));
    if (count < 0) {
      return CError::FromErrno("pwrite");
    }
    total += static_cast<std::size_t>(count);
  }
  return {};
}

CResult<void> CFile::Truncate(std::uint64_t size) {
  if (sys::ftruncate(CFileHandle::Of(*this), static_cast<off_t>(size)) != 0) {
    return CError::FromErrno("ftruncate");
  }
  return {};
}

CResult<void> CFile::Lock(FileLock lock) {
  if (sys::flock(CFileHandle::Of(*this),
                 (lock == FileLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    return CError::FromErrno("flock");
  }
  return {};
}

CResult<bool> CFile::IsAt(const std::string& osPath) const {
  struct stat opened {};
  struct stat named {};
  if (sys::fstat(CFileHandle::Of(*this), &opened) != 0) {
    return CError::FromErrno("fstat", osPath);
  }
  if (sys::stat(osPath.c_str(), &named) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    return CError::FromErrno("stat", osPath);
  }
  return opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

std::string ResolvedOsPath(const std::string& path) {
  std::string osPath = ToOsPath(path);
  if (osPath.empty()) {
    return osPath;
  }
  if (char* resolved = realpath(osPath.c_str(), nullptr)) {
    osPath = resolved;
    free(resolved);
  }
  return osPath;
}

}  // namespace platform
