#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_replacement.h"
#include "zip/zip_error.h"
#include "zip/zip_reader.h"

namespace zip {

// A new entry's header values; the name is stored as these bytes with the UTF-8 flag clear.
struct CZipNewEntry {
  std::string m_name;
  // When not empty, the name's UTF-8 form, kept in a Unicode Path extra field in both headers
  // where it fits, unless the new archive holds an entry with a data descriptor: Info-ZIP's
  // UnZip 6.0 as Debian 12 ships it (6.0-28) then skips eight bytes too many after every data
  // descriptor and refuses the whole archive as overlapping. The rule is the whole archive's,
  // taken once from every entry it keeps (CreateReplacement), whatever order the entries are
  // written in; an entry that the rewrite replaces does not count. The field can go in there
  // too once UnZip reads such archives.
  std::string m_utf8Name;
  std::uint32_t m_dosDateTime = 0;
  std::uint32_t m_externalAttributes = 0;
};

// The MS-DOS date and time fields of ZIP headers for `time` (years before 1980 as 1980-01-01,
// seconds in steps of two).
std::uint32_t MsDosDateTime(const platform::CLocalTime& time);

// A new archive that is to replace the one a reader has open for update. It is written to a file
// of its own that takes the original's place only in Commit (CFileReplacement, which also says
// where it is copied over the original instead), so a failure at any step before leaves the
// original as it was; the file goes with the object.
//
// Every header is written whole, with its sizes and CRC-32, before the entry's data: nothing is
// written twice. An entry gets ZIP64 fields only where one of its sizes or its offset does not fit
// in 32 bits. Its headers say the version it needs: what it needed before (a copy) but at least
// 2.0, and at least 4.5 where a ZIP64 field is in them; the central header then says 4.5 or more
// for the version that made it too, the system that made it kept.
class CZipWriter {
 public:
  // The new archive keeps every entry of `original` but `leftOut`: CopyEntry copies those, and
  // refuses the one left out.
  static CZipResult<CZipWriter> CreateReplacement(
      const CZipReader& original, std::optional<std::size_t> leftOut = std::nullopt);

  // Copies entry `index` of `reader` with its data as stored (no recompression) and its header
  // values: flags, method, time, attributes, the version that made it, extra fields (less their
  // ZIP64 blocks, which are written anew where needed) and comment. An entry whose flags
  // announce a data descriptor gets one after its data.
  CZipResult<void> CopyEntry(CZipReader& reader, std::size_t index);

  // Adds an entry compressed with Deflate at zlib's default level (raw Deflate, 32 KB window,
  // memory level 8, default strategy), marked as text in its internal attributes when zlib finds
  // it is. Fails for a name over 65,535 bytes.
  CZipResult<void> AddDeflatedEntry(const CZipNewEntry& entry, std::string_view data);

  // Writes the central directory and the end records (ZIP64 ones where the count, a size or an
  // offset needs them) with the whole `comment`, checks that the new archive reads back with
  // every entry written, and only then puts it in the original's place, with the original's
  // owner, group and permission bits. Fails, the original untouched, when any of it fails.
  CZipResult<void> Commit(const std::string& comment);

 private:
  // The values of one entry's local and central headers.
  struct CHeader {
    std::uint16_t m_versionMadeBy = 0;
    std::uint16_t m_versionNeeded = 0;  // at least; BeginEntry raises it where ZIP64 needs
    std::uint16_t m_flags = 0;
    std::uint16_t m_method = 0;
    std::uint32_t m_dosDateTime = 0;
    std::uint32_t m_crc = 0;
    std::uint64_t m_compressedSize = 0;
    std::uint64_t m_uncompressedSize = 0;
    std::uint16_t m_internalAttributes = 0;
    std::uint32_t m_externalAttributes = 0;
    std::string_view m_name;
    std::string_view m_localExtra;    // without ZIP64 blocks
    std::string_view m_centralExtra;  // without ZIP64 blocks
    std::string_view m_comment;
    bool m_zip64Local = false;  // a ZIP64 block in the local header (sizes at 4 GiB or more)
  };

  CZipWriter(platform::CFileReplacement replacement, std::string osPath)
      : m_replacement(std::move(replacement)), m_osPath(std::move(osPath)) {}

  // Writes the local header of an entry that starts here, and notes its central header.
  CZipResult<void> BeginEntry(const CHeader& header);
  // Writes `bytes` after what was written before.
  CZipResult<void> Append(std::string_view bytes);
  // Writes what Append holds back.
  CZipResult<void> Flush();

  platform::CFileReplacement m_replacement;  // the new archive until it replaces the original
  std::string m_osPath;                      // the original, for the causes of failures
  std::string m_pending;                     // written by Append, not yet in the file
  std::uint64_t m_position = 0;              // the file's size once m_pending is in
  std::string m_directory;                   // the central headers of the entries so far
  std::uint64_t m_entryCount = 0;
  std::optional<std::size_t> m_leftOut;  // the entry of the original that is not copied
  // New entries get their Unicode Path field: no entry the archive keeps has a data descriptor.
  bool m_unicodePathFields = true;
};

}  // namespace zip
