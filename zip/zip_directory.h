#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "zip/zip_reader.h"

// Reading a ZIP archive's end records and central directory, ZIP64 records included, and
// checking that they describe one archive and nothing else. Pure: the bytes come through
// `read`, so any input can be tried.
namespace zip {

// Reads `size` bytes at `offset` into `buffer`; false when they are not all there.
using ZipByteReader = std::function<bool(std::uint64_t offset, std::size_t size, char* buffer)>;

// A reader of a file, as ReadZipDirectory takes it, from `read`, which tells a file that ends
// too soon (false) from a read that fails (its cause). The first such cause is kept in
// `failure`: the archive is then not to blame, whatever the directory's reading concludes.
ZipByteReader KeepingReadFailure(
    std::optional<platform::CError>& failure,
    std::function<platform::CResult<bool>(std::uint64_t, std::size_t, char*)> read);

struct CZipDirectory {
  std::vector<CZipEntry> m_entries;  // with m_localHeaderOffset and m_dataOffset filled in
  std::string m_comment;             // all of it, zero bytes included
  std::uint64_t m_prefixSize = 0;    // bytes before the first entry (a self-extracting stub)
};

// Nullopt unless the archive is consistent: end records found where they say (a ZIP64 record
// where the classic one defers to it), one disk, the stated count equal to the central records
// that fill exactly the stated directory size, every local header where its record points with
// its data inside the file before the directory, and no two entries' data overlapping.
std::optional<CZipDirectory> ReadZipDirectory(std::uint64_t fileSize, const ZipByteReader& read);

// The end records for a directory of `count` entries and `size` bytes at `offset`, followed by
// the whole `comment` (at most 65,535 bytes): a ZIP64 record and locator first when a value does
// not fit the classic record's fields (the count at 0xFFFF or more).
std::string ZipEndRecords(std::uint64_t count, std::uint64_t size, std::uint64_t offset,
                          const std::string& comment);

}  // namespace zip
