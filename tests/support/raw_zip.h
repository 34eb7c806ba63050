#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ZIP archives put together byte by byte, for the shapes that no ordinary tool writes: ZIP64
// records where none are needed, bytes before the first entry, central records that point at
// one another's data, counts and sizes that lie.

struct CRawZipEntry {
  std::string m_name;
  std::uint16_t m_method = 0;  // 0 stored, 8 Deflate (m_data is then raw Deflate data)
  std::string m_data;          // as stored
  std::uint32_t m_crc = 0;
  std::uint64_t m_uncompressedSize = 0;
  // Sizes and offset in a ZIP64 extra field, with 0xFFFFFFFF in the headers' own fields.
  bool m_zip64 = false;
  std::uint16_t m_versionMadeBy = 0x0314;  // Unix, 2.0
  // Version needed in both headers; unset, 4.5 with a ZIP64 field and 2.0 without.
  std::optional<std::uint16_t> m_versionNeeded;
  std::uint32_t m_externalAttributes = 0x81A40000;  // a regular file, rw-r--r--
};

struct CRawZip {
  std::string m_prefix;  // bytes before the first entry; offsets count from the file's start
  std::vector<CRawZipEntry> m_entries;
  // Further central records: a name and the entry whose local header and data they point at.
  std::vector<std::pair<std::string, std::size_t>> m_aliases;
  std::string m_comment;
  bool m_zip64End = false;  // a ZIP64 end record and locator, the classic record saying 0xFFFF
  std::optional<std::uint64_t> m_statedCount;  // the count the end records give, when not true
};

std::string BuildRawZip(const CRawZip& archive);

CRawZipEntry StoredZipEntry(const std::string& name, const std::string& data);
CRawZipEntry DeflatedZipEntry(const std::string& name, const std::string& data);
// A Deflate entry of `size` zero bytes made of one repeated compressed block: a bomb of any
// size from a few kilobytes per mebibyte, built in no time.
CRawZipEntry ZeroBombZipEntry(const std::string& name, std::uint64_t size);
