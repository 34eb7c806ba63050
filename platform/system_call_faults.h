#pragma once

#include <atomic>
#include <cstdint>

// Faults made on purpose in the backend's file and folder calls, so that a test can run every
// path that handles a failing call. Each backend makes all of these calls through one seam
// (platform/posix/system_calls.h), which counts the calls of an armed plan and fails the chosen
// one with the chosen error, given as an errno value (a backend of another system reports its
// own code for it). With no plan armed a call costs one relaxed atomic load more and behaves as
// it always does.
namespace platform {

// What a call does, so that a plan can count and fail the calls of one kind only.
enum class SystemCallKind {
  Any,           // every call below
  Open,          // a file or folder opened
  Close,         // the handle is released even when its close fails
  Read,          // read, pread
  Write,         // write, pwrite
  Sync,          // the data to disk (fsync)
  Status,        // stat, lstat, fstat, fstatat, access, readlink
  Truncate,      // ftruncate
  Seek,          // lseek (a sparse file's data and holes)
  CopyRange,     // copy_file_range
  Attributes,    // permission bits, owner, times (fchmod, fchown, futimens)
  Rename,        // rename
  Link,          // a hard or symbolic link made (linkat, symlink)
  Remove,        // unlink, rmdir
  CreateFolder,  // mkdir
  ReadFolder,    // a folder's entries (getdents64)
  Extended,      // extended attributes (fgetxattr, fsetxattr, fremovexattr)
  Lock,          // flock
};

// A plan, armed for as long as the object lives: from then on every thread's calls of `kind`
// are counted, and the `failAt`-th of them (1 for the first) fails with `error`; 0 fails none
// and only counts. One plan at a time. A call that fails with EINTR is made again by the seam,
// so that failure counts as a call and never reaches the caller.
class CSystemCallFaults {
 public:
  explicit CSystemCallFaults(SystemCallKind kind, std::uint64_t failAt = 0, int error = 0);
  ~CSystemCallFaults();
  CSystemCallFaults(const CSystemCallFaults&) = delete;
  CSystemCallFaults& operator=(const CSystemCallFaults&) = delete;

  // The calls of the plan's kind so far, the failed one included.
  std::uint64_t Calls() const;
  // True once the chosen call has failed, and which kind of call it was.
  bool Fired() const;
  SystemCallKind FiredKind() const;
};

// For the backends' seams only.
namespace system_call_seam {

extern std::atomic<bool> g_armed;

// Counts a call of `kind` for the armed plan; true, with the plan's error in `error`, when the
// plan fails this call.
bool FailsByPlan(SystemCallKind kind, int& error);

}  // namespace system_call_seam

}  // namespace platform
