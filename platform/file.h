#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace platform {

// How CFile::Open opens a file.
enum class FileOpenMode {
  ReadExisting,       // for reading; the file must exist
  ReadWriteExisting,  // for reading and writing; the file must exist
};

// A lock on a whole file. It binds only the programs that lock the file too.
enum class FileLock {
  Shared,     // others may take shared locks beside it, no exclusive one
  Exclusive,  // no other lock of either kind
};

// An open file, closed when the object goes. Paths are windows-1251 (see file_system.h).
class CFile {
 public:
  // "rb": an existing regular file; a folder cannot be opened as a file (EISDIR).
  static CResult<CFile> OpenForReading(const std::string& path);
  // "ab": created when missing, every write goes to the end.
  static CResult<CFile> OpenForAppending(const std::string& path);
  // "ab" on a file that exists already: nothing is created (ENOENT when it is missing).
  static CResult<CFile> OpenExistingForAppending(const std::string& path);
  // "ab" on a file made by this call: fails (EEXIST) when anything is at `path`, a dangling
  // link included, so that a file nobody has looked at is never written over.
  static CResult<CFile> CreateNewForAppending(const std::string& path);
  // "wb": created when missing, emptied when it exists.
  static CResult<CFile> CreateEmpty(const std::string& path);
  // For writing from the start: created when missing, its content kept until written over.
  static CResult<CFile> OpenForWriting(const std::string& path);
  // An existing regular file opened as `mode` says; a folder cannot be opened as a file (EISDIR).
  static CResult<CFile> Open(const std::string& path, FileOpenMode mode);
  // The same for a path already in the system's own form (UTF-8).
  static CResult<CFile> OpenOsPath(const std::string& osPath, FileOpenMode mode);

  CFile(CFile&& other) noexcept
      : m_handle(std::exchange(other.m_handle, kNoHandle)),
        m_position(std::exchange(other.m_position, 0)) {}
  CFile& operator=(CFile&& other) noexcept {
    if (this != &other) {
      Close();
      m_handle = std::exchange(other.m_handle, kNoHandle);
      m_position = std::exchange(other.m_position, 0);
    }
    return *this;
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile() { Close(); }

  CResult<std::uint64_t> Size() const;

  // Reads until `size` bytes are in or the file ends; the cause when a read fails.
  CResult<std::size_t> Read(void* buffer, std::size_t size);

  // Writes all of `bytes`, retrying short writes; the cause when the file takes fewer (ENOSPC,
  // EFBIG, EIO...).
  CResult<void> Write(std::string_view bytes);

  // Reads at `offset` without moving the file position, until `size` bytes are in or the file
  // ends; the cause when a read fails. Safe beside Read and Write on other threads, as pread.
  CResult<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;

  // Writes all of `bytes` at `offset` without moving the file position.
  CResult<void> WriteAt(std::uint64_t offset, std::string_view bytes);

  // Cuts or extends the file to `size` bytes.
  CResult<void> Truncate(std::uint64_t size);

  // Takes `lock` without waiting: EWOULDBLOCK when another open file holds one that conflicts.
  // The lock goes with the file.
  CResult<void> Lock(FileLock lock);

  // Whether `osPath` names this very file (not one put in its place since it was opened, nor
  // nothing at all); the cause when either file's status cannot be read.
  CResult<bool> IsAt(const std::string& osPath) const;

  // Tells the system that the file will be read from start to end, so it reads ahead further.
  void AdviseSequentialReading();

  // Closes it now; the object then holds nothing.
  void Close();

 private:
  friend struct CFileHandle;  // the backend's access to the system's handle
  CFile() = default;
  static constexpr std::intptr_t kNoHandle = -1;
  // The system's handle for the file, whose type only the backend knows: it fits here whether
  // it is a descriptor or a pointer-sized one.
  std::intptr_t m_handle = kNoHandle;
  // Where Read and Write go next, for a system whose positional calls move the handle's own
  // position too (Windows, on a handle opened for synchronous calls): the backend then keeps the
  // position here and every call names its offset. Unused where the system keeps it (POSIX).
  std::uint64_t m_position = 0;
};

// Makes the file at `path` (created when missing) hold exactly `bytes`, written over its old
// content in place: the same result as emptying it and writing it anew, but a file that is
// rewritten many times a second keeps its disk blocks instead of freeing and allocating them
// each time. The cause when the file cannot be opened or written.
CResult<void> OverwriteFile(const std::string& path, std::string_view bytes);

// The OS form of `path` (see file_system.h) with symbolic links resolved when it exists, so that
// replacing it by a rename updates the file a link points to, not the link. "" for "".
std::string ResolvedOsPath(const std::string& path);

}  // namespace platform
