#include "exchange/archive_write.h"

#include "common/convert_charset.h"
#include "exchange/zip_entry_name.h"
#include "platform/clock.h"
#include "platform/narrow_string.h"
#include "zip/zip_writer.h"

namespace {

// The archive attribute; the folder bit is clear.
constexpr std::uint32_t kArchiveAttribute = 0x20;

}  // namespace

zip::CZipResult<void> FsArchiveWrite(const std::string& archivePath, const std::string& entryName,
                                     const std::string& text) {
  // The name arrives as a narrow string, which ends at its first zero byte.
  const std::string name(platform::NarrowString(entryName));
  auto archive = zip::CZipReader::Open(archivePath, zip::CZipReader::Access::Update);
  if (!archive) {
    return archive.error();
  }
  const auto replaced = FindZipEntry(archive->Entries(), name);

  // Deleting an entry means writing the archive again: every other entry is copied as stored,
  // then the new one is added, and the result replaces the original only when all is done.
  auto rewritten = zip::CZipWriter::CreateReplacement(*archive, replaced);
  if (!rewritten) {
    return rewritten.error();
  }
  const std::size_t count = archive->Entries().size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i == replaced) {
      continue;
    }
    if (auto copied = rewritten->CopyEntry(*archive, i); !copied) {
      return copied;
    }
  }
  zip::CZipNewEntry entry;
  const std::size_t entriesWithNew = count - (replaced ? 1 : 0) + 1;
  const std::string pageName = name.empty() ? "file" + std::to_string(entriesWithNew) : name;
  entry.m_name = StoredZipEntryName(pageName);
  entry.m_utf8Name = Utf8ZipEntryName(pageName);
  entry.m_dosDateTime = zip::MsDosDateTime(platform::LocalTimeNow());
  entry.m_externalAttributes = kArchiveAttribute;
  if (auto added = rewritten->AddDeflatedEntry(
          entry, ConvertCharset(kCharsetWindows1251, text, kCharsetUtf8));
      !added) {
    return added;
  }
  return rewritten->Commit(archive->Comment());
}
