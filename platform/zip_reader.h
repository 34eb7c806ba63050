#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

  // An existing regular file whose central directory reads; nullopt when it is missing, is not
  // a ZIP archive (a zero-byte file included), is damaged, or another program of this system
  // holds it open for update (or, with Access::Update, for reading).
  static std::optional<CZipReader> Open(const std::string& path, Access access);

  CZipReader(CZipReader&& other) noexcept;
  CZipReader& operator=(CZipReader&& other) noexcept;
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;
  ~CZipReader();

  const std::vector<CZipEntry>& Entries() const { return m_entries; }
  const std::string& Comment() const { return m_comment; }

  // All decompressed data of entry `index`, its CRC-32 checked. Nullopt when the entry is
  // encrypted, uses a method other than stored (0) or Deflate (8), is damaged, fails its CRC,
  // or holds more than `limit` bytes (whatever its header says).
  std::optional<std::string> ReadEntry(std::size_t index, std::size_t limit);

 private:
  friend class CZipWriter;
  CZipReader() = default;
  void Close();
  // Makes entry `index` the kit's current one.
  bool GoToEntry(std::size_t index);

  int m_descriptor = -1;
  void* m_archive = nullptr;  // unzFile
  std::string m_osPath;       // the file itself, symbolic links resolved
  std::vector<CZipEntry> m_entries;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_positions;  // kit's position of each
  std::string m_comment;
};

}  // namespace platform
