#include "exchange/archive_read.h"

#include <algorithm>
#include <cstdint>

#include "common/convert_charset.h"
#include "common/memory_bound.h"
#include "exchange/zip_entry_name.h"
#include "zip/zip_reader.h"

std::string FsArchiveRead(const std::string& archivePath, const std::string& entryName) {
  auto archive = zip::CZipReader::Open(archivePath, zip::CZipReader::Access::Read);
  if (!archive) {
    return {};
  }
  auto index = FindZipEntry(archive->Entries(), entryName);
  if (!index) {
    return {};
  }
  // The entry is read into a block of its size plus 1,024 bytes, which must fit in 32 bits.
  if (archive->Entries()[*index].m_uncompressedSize > UINT32_MAX - 1024) {
    return {};
  }
  auto data = archive->ReadEntry(*index, std::min<std::size_t>(kMemoryBound, UINT32_MAX - 1024));
  if (!data) {
    return {};
  }
  return ConvertCharset(kCharsetUtf8, *data, kCharsetWindows1251);
}
