#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace platform {

// One entry of a folder as the directory search delivers it.
struct CDirectoryEntry {
  std::string m_name;  // bare name, windows-1251 ("?" for what it lacks)
  bool m_isFolder = false;
  // Windows keeps the archive attribute; Linux has none: a regular file counts as carrying it
  // there, nothing else does.
  bool m_hasArchiveAttribute = false;
};

// All entries of a folder, read in one go: their windows-1251 names one after another in one
// block ("?" for what windows-1251 lacks), in byte order of their names on the file system, so
// that listings and the choice of the next task file do not depend on the file system.
class CDirectoryListing {
 public:
  struct CEntry {
    // The first 16 bytes of the name on the file system as two big-endian numbers
    // (zero-padded): the entries are sorted by them first.
    std::uint64_t m_sortHigh = 0;
    std::uint64_t m_sortLow = 0;
    std::uint32_t m_nameOffset = 0;
    std::uint8_t m_nameLength = 0;  // a name takes at most 255 bytes, and converted no more
    bool m_isFolder = false;
    bool m_hasArchiveAttribute = false;  // as in CDirectoryEntry
    bool m_sameOnFileSystem = false;     // an ASCII name, the same in windows-1251
  };

  const std::vector<CEntry>& Entries() const { return m_entries; }
  std::string_view Name(const CEntry& entry) const {
    return std::string_view(m_names).substr(entry.m_nameOffset, entry.m_nameLength);
  }
  // True for a name that starts with a dot, "." and ".." included.
  static bool IsDotName(const CEntry& entry) { return (entry.m_sortHigh >> 56) == '.'; }
  // Bytes past a name's end that CopyName may write over.
  static constexpr std::size_t kCopySlack = 16;
  // Copies the entry's name (m_nameLength bytes) to `out`, which must have room for kCopySlack
  // more. A name of up to 16 ASCII characters is its sort key, and is taken from there: a pass
  // over the sorted entries then reads them in order instead of jumping about the block of names.
  void CopyName(const CEntry& entry, char* out) const {
    if (entry.m_sameOnFileSystem && entry.m_nameLength <= 16) {
      const std::uint64_t high = BigEndian(entry.m_sortHigh);
      const std::uint64_t low = BigEndian(entry.m_sortLow);
      std::memcpy(out, &high, 8);
      std::memcpy(out + 8, &low, 8);
    } else {
      std::memcpy(out, m_names.data() + entry.m_nameOffset, entry.m_nameLength);
    }
  }
  // `value` with its bytes in big-endian order.
  static std::uint64_t BigEndian(std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) {
      return __builtin_bswap64(value);
    }
    return value;
  }

 private:
  // What each backend's ListDirectory builds the listing with (directory_listing.cpp).
  friend CResult<CDirectoryListing> ListDirectory(const std::string& folder);
  // Room for names of `nameBytes` bytes in all, and for as many entries as they can make.
  void Reserve(std::size_t nameBytes);
  // One entry, `osName` being its name on the file system (UTF-8).
  void Add(std::string_view osName, bool isFolder, bool hasArchiveAttribute);
  // Puts the entries in byte order of their names on the file system.
  void Sort();

  std::string m_names;
  std::vector<CEntry> m_entries;
  // The names on the file system of the entries whose windows-1251 name differs, by the offset
  // of that name (ascending), until Sort: the order needs them only where two names agree in 16
  // bytes.
  std::vector<std::pair<std::uint32_t, std::string>> m_osNames;
};

// Every entry of `folder` (windows-1251), "." and ".." included. The cause when the folder
// cannot be searched (missing, not a folder, no access).
CResult<CDirectoryListing> ListDirectory(const std::string& folder);

// The entries of `folder` (windows-1251; "." and ".." included) whose names match `pattern`, in
// byte order of their names, so that listings and the choice of the next task file do not depend
// on the file system. The pattern has the target platform's wildcards: "*" and "?", letters
// matched without regard to ASCII case, and "*.*" matching every name. The cause when the folder
// cannot be searched (missing, not a folder, no access).
CResult<std::vector<CDirectoryEntry>> SearchDirectory(const std::string& folder,
                                                      std::string_view pattern);

}  // namespace platform
