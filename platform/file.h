#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/descriptor.h"
#include "platform/result.h"

namespace platform {

// An open file, closed when the object goes. Paths are windows-1251 (see file_system.h).
class CFile {
 public:
  // "rb": an existing regular file; a folder cannot be opened as a file (EISDIR).
  static CResult<CFile> OpenForReading(const std::string& path);
  // "ab": created when missing, every write goes to the end.
  static CResult<CFile> OpenForAppending(const std::string& path);
  // "wb": created when missing, emptied when it exists.
  static CResult<CFile> CreateEmpty(const std::string& path);
  // open() with any flags (O_RDONLY, O_WRONLY | O_CREAT, ...); a read-only open refuses a folder.
  static CResult<CFile> Open(const std::string& path, int flags);

  explicit CFile(CDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}

  CResult<std::uint64_t> Size() const;

  // Reads until `size` bytes are in or the file ends; the cause when a read fails.
  CResult<std::size_t> Read(void* buffer, std::size_t size);

  // Writes all of `bytes`, retrying short writes; the cause when the file takes fewer (ENOSPC,
  // EFBIG, EIO...).
  CResult<void> Write(std::string_view bytes);

  // Tells the system that the file will be read from start to end, so it reads ahead further.
  void AdviseSequentialReading();

  int Descriptor() const { return m_descriptor.Get(); }
  void Close() { m_descriptor.Close(); }

 private:
  CDescriptor m_descriptor;
};

// Makes the file at `path` (created when missing) hold exactly `bytes`, written over its old
// content in place: the same result as emptying it and writing it anew, but a file that is
// rewritten many times a second keeps its disk blocks instead of freeing and allocating them
// each time. The cause when the file cannot be opened or written.
CResult<void> OverwriteFile(const std::string& path, std::string_view bytes);

// The OS form of `path` (see file_system.h) with symbolic links resolved when it exists, so that
// replacing it by a rename updates the file a link points to, not the link. "" for "".
std::string ResolvedOsPath(const std::string& path);

// A new, empty file under a hidden, unused name in the folder of `osPath` (an OS path, UTF-8),
// for content that is to replace `osPath` by a rename within one volume. It is removed when the
// object goes unless CommitOver has put it in its target's place.
class CTemporaryFile {
 public:
  static CResult<CTemporaryFile> CreateBeside(const std::string& osPath);

  CFile& File() { return m_file; }

  // Closes it and renames it over `osTarget`. After a failed rename it is still removed.
  CResult<void> CommitOver(const std::string& osTarget);

 private:
  struct CRemover {
    void operator()(std::string* osPath) const;
  };
  CTemporaryFile(CFile file, std::string osPath)
      : m_file(std::move(file)), m_osPath(new std::string(std::move(osPath))) {}

  CFile m_file;
  std::unique_ptr<std::string, CRemover> m_osPath;  // null once committed
};

// Replaces the file at `path` with `bytes` so that it holds either its old content or all of the
// new one, never a mixture: the bytes go to a new file in the same folder, which is renamed over
// the target. A new file gets the default permissions, a replaced one keeps its permission bits.
// The cause when anything fails; nothing is then left behind.
CResult<void> ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace platform
