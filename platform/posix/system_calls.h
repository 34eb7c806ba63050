#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system_call_faults.h"

// The backend's file and folder calls, every one through this seam (system_call_faults.h): a test
// can count them and fail any one of them. A call that ends with EINTR is made again here, so no
// caller ever sees it. They keep the system's own names, so a call reads as it always did.
namespace platform::sys {

// Makes `call` until it ends otherwise than with EINTR; `failed` is its value on a failure.
template <typename Result, typename Call>
Result Through(SystemCallKind kind, Result failed, const Call& call) {
  for (;;) {
    int error = 0;
    if (system_call_seam::g_armed.load(std::memory_order_relaxed) &&
        system_call_seam::FailsByPlan(kind, error)) {
      errno = error;
    } else if (Result result = call(); result != failed) {
      return result;
    }
    if (errno != EINTR) {
      return failed;
    }
  }
}

inline int open(const char* path, int flags, mode_t mode = 0) {
  return Through(SystemCallKind::Open, -1, [&] { return ::open(path, flags, mode); });
}
// Never made again: the descriptor is released whatever close reports, also when a plan fails it.
inline int close(int descriptor) {
  int error = 0;
  if (system_call_seam::g_armed.load(std::memory_order_relaxed) &&
      system_call_seam::FailsByPlan(SystemCallKind::Close, error)) {
    ::close(descriptor);
    errno = error;
    return -1;
  }
  return ::close(descriptor);
}
inline ssize_t read(int descriptor, void* buffer, size_t size) {
  return Through(SystemCallKind::Read, ssize_t{-1},
                 [&] { return ::read(descriptor, buffer, size); });
}
inline ssize_t pread(int descriptor, void* buffer, size_t size, off_t at) {
  return Through(SystemCallKind::Read, ssize_t{-1},
                 [&] { return ::pread(descriptor, buffer, size, at); });
}
inline ssize_t write(int descriptor, const void* bytes, size_t size) {
  return Through(SystemCallKind::Write, ssize_t{-1},
                 [&] { return ::write(descriptor, bytes, size); });
}
inline ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t at) {
  return Through(SystemCallKind::Write, ssize_t{-1},
                 [&] { return ::pwrite(descriptor, bytes, size, at); });
}
inline int fsync(int descriptor) {
  return Through(SystemCallKind::Sync, -1, [&] { return ::fsync(descriptor); });
}
inline int stat(const char* path, struct stat* status) {
  return Through(SystemCallKind::Status, -1, [&] { return ::stat(path, status); });
}
inline int lstat(const char* path, struct stat* status) {
  return Through(SystemCallKind::Status, -1, [&] { return ::lstat(path, status); });
}
inline int fstat(int descriptor, struct stat* status) {
  return Through(SystemCallKind::Status, -1, [&] { return ::fstat(descriptor, status); });
}
inline int fstatat(int folder, const char* name, struct stat* status, int flags) {
  return Through(SystemCallKind::Status, -1,
                 [&] { return ::fstatat(folder, name, status, flags); });
}
inline int access(const char* path, int mode) {
  return Through(SystemCallKind::Status, -1, [&] { return ::access(path, mode); });
}
inline int faccessat(int folder, const char* path, int mode, int flags) {
  return Through(SystemCallKind::Status, -1,
                 [&] { return ::faccessat(folder, path, mode, flags); });
}
inline ssize_t readlink(const char* path, char* buffer, size_t size) {
  return Through(SystemCallKind::Status, ssize_t{-1},
                 [&] { return ::readlink(path, buffer, size); });
}
inline int ftruncate(int descriptor, off_t size) {
  return Through(SystemCallKind::Truncate, -1, [&] { return ::ftruncate(descriptor, size); });
}
inline off_t lseek(int descriptor, off_t offset, int whence) {
  return Through(SystemCallKind::Seek, off_t{-1},
                 [&] { return ::lseek(descriptor, offset, whence); });
}
inline ssize_t copy_file_range(int from, off_t* fromAt, int to, off_t* toAt, size_t size,
                               unsigned flags) {
  return Through(SystemCallKind::CopyRange, ssize_t{-1},
                 [&] { return ::copy_file_range(from, fromAt, to, toAt, size, flags); });
}
inline int fchmod(int descriptor, mode_t mode) {
  return Through(SystemCallKind::Attributes, -1, [&] { return ::fchmod(descriptor, mode); });
}
inline int fchown(int descriptor, uid_t owner, gid_t group) {
  return Through(SystemCallKind::Attributes, -1,
                 [&] { return ::fchown(descriptor, owner, group); });
}
inline int futimens(int descriptor, const timespec times[2]) {
  return Through(SystemCallKind::Attributes, -1, [&] { return ::futimens(descriptor, times); });
}
inline int rename(const char* from, const char* to) {
  return Through(SystemCallKind::Rename, -1, [&] { return ::rename(from, to); });
}
inline int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return Through(SystemCallKind::Link, -1,
                 [&] { return ::linkat(fromFolder, from, toFolder, to, flags); });
}
inline int symlink(const char* target, const char* link) {
  return Through(SystemCallKind::Link, -1, [&] { return ::symlink(target, link); });
}
inline int unlink(const char* path) {
  return Through(SystemCallKind::Remove, -1, [&] { return ::unlink(path); });
}
inline int rmdir(const char* path) {
  return Through(SystemCallKind::Remove, -1, [&] { return ::rmdir(path); });
}
inline int mkdir(const char* path, mode_t mode) {
  return Through(SystemCallKind::CreateFolder, -1, [&] { return ::mkdir(path, mode); });
}
inline ssize_t getdents64(int folder, void* records, size_t size) {
  return Through(SystemCallKind::ReadFolder, ssize_t{-1},
                 [&] { return ::getdents64(folder, records, size); });
}
inline ssize_t fgetxattr(int descriptor, const char* name, void* value, size_t size) {
  return Through(SystemCallKind::Extended, ssize_t{-1},
                 [&] { return ::fgetxattr(descriptor, name, value, size); });
}
inline int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
  return Through(SystemCallKind::Extended, -1,
                 [&] { return ::fsetxattr(descriptor, name, value, size, flags); });
}
inline int fremovexattr(int descriptor, const char* name) {
  return Through(SystemCallKind::Extended, -1, [&] { return ::fremovexattr(descriptor, name); });
}
inline int flock(int descriptor, int operation) {
  return Through(SystemCallKind::Lock, -1, [&] { return ::flock(descriptor, operation); });
}

}  // namespace platform::sys
