#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An open file, closed when the object goes. Paths are windows-1251 (see file_system.h).
class CFile {
 public:
  // "rb": an existing regular file; a folder cannot be opened as a file.
  static std::optional<CFile> OpenForReading(const std::string& path);
  // "ab": created when missing, every write goes to the end.
  static std::optional<CFile> OpenForAppending(const std::string& path);
  // "wb": created when missing, emptied when it exists.
  static std::optional<CFile> CreateEmpty(const std::string& path);

  CFile(CFile&& other) noexcept;
  CFile& operator=(CFile&& other) noexcept;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile();

  std::optional<std::uint64_t> Size() const;

  // Reads until `size` bytes are in or the file ends; nullopt when a read fails.
  std::optional<std::size_t> Read(void* buffer, std::size_t size);

  // Writes all of `bytes`, retrying short writes; returns how many bytes the file took.
  std::size_t Write(std::string_view bytes);

  // Tells the system that the file will be read from start to end, so it reads ahead further.
  void AdviseSequentialReading();

  int Descriptor() const { return m_descriptor; }

 private:
  friend struct CTemporaryFile;
  explicit CFile(int descriptor) : m_descriptor(descriptor) {}
  static std::optional<CFile> Open(const std::string& path, int flags);
  int m_descriptor;
};

// The OS form of `path` (see file_system.h) with symbolic links resolved when it exists, so that
// replacing it by a rename updates the file a link points to, not the link. "" for "".
std::string ResolvedOsPath(const std::string& path);

// A new, empty file under a hidden, unused name in the folder of `osPath` (an OS path, UTF-8),
// for content that is to replace `osPath` by a rename within one volume. Whoever creates it
// either renames it over the target or calls Discard().
struct CTemporaryFile {
  static std::optional<CTemporaryFile> CreateBeside(const std::string& osPath);
  // Closes and removes it.
  void Discard();
  // Closes it and renames it over `osTarget`; false (and removed) when the rename fails.
  bool CloseAndRenameOver(const std::string& osTarget);

  CFile m_file;
  std::string m_osPath;
};

// Replaces the file at `path` with `bytes` so that it holds either its old content or all of the
// new one, never a mixture: the bytes go to a new file in the same folder, which is renamed over
// the target. A new file gets the default permissions, a replaced one keeps its permission bits.
// False when anything fails; nothing is then left behind.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace platform
