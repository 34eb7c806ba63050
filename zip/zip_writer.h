#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_replacement.h"
#include "platform/result.h"
#include "zip/zip_reader.h"

namespace zip {

// A new entry's header values; the name is stored as these bytes with the UTF-8 flag clear.
struct CZipNewEntry {
  std::string m_name;
  // When not empty, the name's UTF-8 form, kept in a Unicode Path extra field in both headers
  // where it fits, unless the archive has an entry with a data descriptor: Info-ZIP's UnZip 6.0
  // as Debian 12 ships it (6.0-28) then skips eight bytes too many after every data descriptor
  // and refuses the whole archive as overlapping. The field can go in there too once it reads
  // such archives.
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
class CZipWriter {
 public:
  static platform::CResult<CZipWriter> CreateReplacement(const CZipReader& original);

  // Copies entry `index` of `reader` with its data as stored (no recompression) and its header
  // values, flags included (with a data descriptor when they announce one). Fails for a method
  // the kit cannot write (other than stored, Deflate or BZip2).
  platform::CResult<void> CopyEntry(CZipReader& reader, std::size_t index);

  // Adds an entry compressed with Deflate at zlib's default level (raw Deflate, 32 KB window,
  // memory level 8, default strategy). Fails for a name over 65,535 bytes.
  platform::CResult<void> AddDeflatedEntry(const CZipNewEntry& entry, std::string_view data);

  // Writes the central directory and the end records (ZIP64 ones where the count, a size or an
  // offset needs them) with the whole `comment`, checks that the new archive reads back with
  // every entry written, and only then puts it in the original's place, with the original's
  // owner, group and permission bits. Fails, the original untouched, when any of it fails.
  platform::CResult<void> Commit(const std::string& comment);

 private:
  // Closing without a comment ends an archive that is then thrown away with its file.
  struct CArchiveCloser {
    void operator()(void* archive) const;
  };
  explicit CZipWriter(platform::CFileReplacement replacement)
      : m_replacement(std::move(replacement)) {}
  // Works around minizip 1.1 (Debian 12's libminizip1 1.1-8), which writes no data descriptor
  // after an entry copied raw, whatever its flags announce: ours follows the entry's data. Can
  // go once the kit writes one for an entry whose flags have bit 3 set.
  bool WriteDataDescriptor(const CZipEntry& entry, bool zip64);

  platform::CFileReplacement m_replacement;  // the new archive until it replaces the original
  std::unique_ptr<void, CArchiveCloser> m_archive;  // zipFile; closed before its file goes
  std::FILE* m_stream = nullptr;                    // what the kit writes through, owned by the kit
  std::uint64_t m_entryCount = 0;                   // entries written so far
  bool m_dataDescriptorCopied = false;
};

}  // namespace zip
