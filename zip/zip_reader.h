#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "zip/zip_error.h"

// Reading ZIP archives: the directory is read and checked by zip_directory, the data inflated by
// zlib. Entry names are the stored bytes, never converted: what code page they are in is the
// caller's business.
namespace zip {

// One entry as the archive's central directory lists it, with everything that a rewritten
// archive needs to copy it unchanged.
struct CZipEntry {
  std::string m_name;  // stored bytes
  std::uint16_t m_flags = 0;
  std::uint16_t m_method = 0;
  std::uint16_t m_versionMadeBy = 0;  // the host system in the high byte, the version in the low
  std::uint16_t m_versionNeeded = 0;  // to extract, in the same form
  std::uint32_t m_dosDateTime = 0;
  std::uint32_t m_crc = 0;
  std::uint64_t m_compressedSize = 0;
  std::uint64_t m_uncompressedSize = 0;
  std::uint32_t m_internalAttributes = 0;
  std::uint32_t m_externalAttributes = 0;
  std::string m_extra;  // central directory extra field
  std::string m_comment;
  std::uint64_t m_localHeaderOffset = 0;  // from the file's start
  std::uint64_t m_dataOffset = 0;         // where the stored data starts, from the file's start
  std::string m_localExtra;               // the local header's extra field

  bool Encrypted() const { return (m_flags & 0x0001) != 0; }
  // General-purpose flag bit 11: the name is UTF-8 rather than the OEM code page.
  bool Utf8Name() const { return (m_flags & 0x0800) != 0; }
};

class CZipReader {
 public:
  enum class Access {
    // Others may read the archive but not write it while it is open.
    Read,
    // The same, and the file must be writable by this process: it is about to be replaced.
    Update,
  };

  // An existing regular file whose central directory reads. Fails when it is missing or no
  // regular file (the system's cause), is not a ZIP archive (a zero-byte file included), is
  // damaged or inconsistent (see ReadZipDirectory: overlapping entries, counts that disagree), or
  // another program of this system holds it open for update (or, with Access::Update, for
  // reading: EWOULDBLOCK).
  static CZipResult<CZipReader> Open(const std::string& path, Access access);

  const std::vector<CZipEntry>& Entries() const { return m_entries; }
  const std::string& Comment() const { return m_comment; }
  // Bytes before the first entry (a self-extracting stub), kept by a rewrite.
  std::uint64_t PrefixSize() const { return m_prefixSize; }

  // All decompressed data of entry `index`, its CRC-32 checked. Fails when the entry is
  // encrypted, uses a method other than stored (0) or Deflate (8), is damaged, fails its CRC,
  // or holds more than `limit` bytes (whatever its header says: EFBIG).
  CZipResult<std::string> ReadEntry(std::size_t index, std::size_t limit);

 private:
  friend class CZipWriter;
  explicit CZipReader(platform::CFile file) : m_file(std::move(file)) {}
  // Reads `size` bytes at `offset` of the archive file: false when the file ends before them,
  // the system's cause when the read fails (the archive is then not to blame).
  platform::CResult<bool> ReadRaw(std::uint64_t offset, std::size_t size, char* buffer) const;

  platform::CFile m_file;
  std::string m_osPath;  // the file itself, symbolic links resolved
  std::vector<CZipEntry> m_entries;
  std::string m_comment;
  std::uint64_t m_prefixSize = 0;
};

}  // namespace zip
