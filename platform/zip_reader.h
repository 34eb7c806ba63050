#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/result.h"

// Reading ZIP archives (the ZIP kit is zlib's minizip). Entry names are the stored bytes, never
// converted: what code page they are in is the caller's business.
namespace platform {

// One entry as the archive's central directory lists it, with everything that a rewritten
// archive needs to copy it unchanged.
struct CZipEntry {
  std::string m_name;  // stored bytes
  std::uint16_t m_flags = 0;
  std::uint16_t m_method = 0;
  std::uint16_t m_versionMadeBy = 0;
  std::uint32_t m_dosDateTime = 0;
  std::uint32_t m_crc = 0;
  std::uint64_t m_compressedSize = 0;
  std::uint64_t m_uncompressedSize = 0;
  std::uint32_t m_internalAttributes = 0;
  std::uint32_t m_externalAttributes = 0;
  std::string m_extra;  // central directory extra field
  std::string m_comment;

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

  // An existing regular file whose central directory reads. Fails when it is missing (errno),
  // is not a ZIP archive (a zero-byte file included) or is damaged (the kit's status), or another
  // program of this system holds it open for update (or, with Access::Update, for reading:
  // EWOULDBLOCK).
  static CResult<CZipReader> Open(const std::string& path, Access access);

  const std::vector<CZipEntry>& Entries() const { return m_entries; }
  const std::string& Comment() const { return m_comment; }

  // All decompressed data of entry `index`, its CRC-32 checked. Fails when the entry is
  // encrypted, uses a method other than stored (0) or Deflate (8), is damaged, or fails its CRC.
  CResult<std::string> ReadEntry(std::size_t index);

 private:
  friend class CZipWriter;
  struct CArchiveCloser {
    void operator()(void* archive) const;
  };
  CZipReader() = default;
  // Makes entry `index` the kit's current one.
  CResult<void> GoToEntry(std::size_t index);

  CDescriptor m_descriptor;
  std::unique_ptr<void, CArchiveCloser> m_archive;  // unzFile; closed before the descriptor
  std::string m_osPath;                             // the file itself, symbolic links resolved
  std::vector<CZipEntry> m_entries;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_positions;  // kit's position of each
  std::string m_comment;
};

}  // namespace platform
