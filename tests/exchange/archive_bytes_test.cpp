// The bytes of rewritten archives, compared with those that the program wrote before its ZIP
// writer was its own: tests/exchange/archive_bytes/ holds each starting archive (NAME.zip) and
// what the earlier writer made of it (CASE.written.zip), the new entry's time fields zeroed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "exchange/archive_write.h"
#include "platform/code_page.h"
#include "tests/support/raw_zip.h"
#include "tests/support/temp_folder.h"
#include "zip/zip_reader.h"

namespace {

std::filesystem::path Recorded(const std::string& name) {
  return std::filesystem::path(KESTRANE_SOURCE_DIR) / "tests/exchange/archive_bytes" / name;
}

// The archive with the time of its last entry, the one just written, zeroed in both headers.
std::string WithoutNewTime(std::string bytes) {
  const std::size_t central = bytes.rfind("PK\x01\x02");
  const std::size_t local = bytes.rfind("PK\x03\x04", central);
  if (central == std::string::npos || local == std::string::npos) {
    return bytes;
  }
  bytes.replace(central + 12, 4, 4, '\0');
  bytes.replace(local + 10, 4, 4, '\0');
  return bytes;
}

std::string LongText() {
  std::string text;
  for (int i = 0; i < 8000; ++i) {
    text += "Строка " + std::to_string(i) + "\r\n";
  }
  return text;
}

TEST(ArchiveBytes, ARewriteGivesTheBytesThatTheEarlierWriterGave) {
  struct Case {
    const char* m_case;
    const char* m_archive;
    std::string m_entry;  // UTF-8
    std::string m_text;   // UTF-8
  };
  const Case kCases[] = {
      {"empty", "empty", "a.txt", "text"},
      {"empty_name", "empty", "", "x"},
      // Text that zlib takes for text: the internal attributes say so.
      {"big_text", "empty", "big.txt", LongText()},
      // Stored and deflated entries, comments, a UTF-8 name, a time field: copied as they were.
      {"mixed", "mixed", "REPLACE.txt", "new"},
      // Data descriptors after copied entries; no Unicode Path field then.
      {"streamed", "streamed", "new.txt", "new"},
      {"cyrillic", "cyrillic", "отчёт/итоги.txt", "новое"},
      // A stub, a ZIP64 block in a local header, a comment with a zero byte.
      {"stub64", "stub64", "c.txt", "gamma"},
      {"encrypted", "encrypted", "new.txt", "new"},
      // A copied entry without a date.
      {"zerodate", "zerodate", "n.txt", "n"},
  };
  CTempFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.m_case);
    const auto path = folder.Path() / "a.zip";
    std::filesystem::copy_file(Recorded(std::string(c.m_archive) + ".zip"), path,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(FsArchiveWrite(path.string(), platform::Utf8ToAnsi(c.m_entry),
                               platform::Utf8ToAnsi(c.m_text)));
    EXPECT_TRUE(WithoutNewTime(ReadFileBytes(path)) ==
                ReadFileBytes(Recorded(std::string(c.m_case) + ".written.zip")));
  }
}

CRawZipEntry Zip64Fields(CRawZipEntry entry) {
  entry.m_zip64 = true;
  return entry;
}

// A copied entry's central header keeps the system that made it (the high byte of "version made
// by", which says how its external attributes read: Unix modes here), and both headers say the
// version the entry needs: at least 4.5 once a header has a ZIP64 field, at least 2.0 else, and
// what the entry needed before where that was more. Entries of 4 GiB made of zeros, which need
// ZIP64 fields for their sizes and take 4 MiB each.
TEST(ArchiveBytes, CopiedEntriesKeepTheirSystemAndNeedWhatTheyNeed) {
  constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
  struct Case {
    const char* m_what;
    CRawZipEntry m_entry;
    std::uint16_t m_madeBy;  // written
    std::uint16_t m_needed;  // written, in both headers
  };
  auto entry = [](CRawZipEntry raw, std::uint16_t madeBy, std::uint16_t needed) {
    raw.m_versionMadeBy = madeBy;
    raw.m_versionNeeded = needed;
    raw.m_externalAttributes = 0x81ED0000;  // rwxr-xr-x
    return raw;
  };
  const Case kCases[] = {
      {"ZIP64, made by Unix 3.0", entry(ZeroBombZipEntry("unix.bin", k4GiB), 0x031E, 45), 0x032D,
       45},
      {"ZIP64, made by NTFS 6.3, needing 6.3",
       entry(ZeroBombZipEntry("ntfs.bin", k4GiB), 0x0A3F, 63), 0x0A3F, 63},
      {"ZIP64, made by MS-DOS 2.0, needing 2.0",
       entry(ZeroBombZipEntry("dos.bin", k4GiB), 0x0014, 20), 0x002D, 45},
      {"needing 6.3", entry(StoredZipEntry("needs63.txt", "x"), 0x033F, 63), 0x033F, 63},
      // ZIP64 fields that the sizes do not need are dropped, and with them the need for 4.5.
      {"small, ZIP64 fields, needing 4.5",
       entry(Zip64Fields(StoredZipEntry("z45.txt", "z")), 0x032D, 45), 0x032D, 20},
      {"small, ZIP64 fields, needing 4.6",
       entry(Zip64Fields(StoredZipEntry("z46.txt", "z")), 0x032E, 46), 0x032E, 46},
      {"needing 1.0", entry(StoredZipEntry("needs10.txt", "y"), 0x030A, 10), 0x030A, 20},
  };
  CRawZip raw;
  for (const Case& c : kCases) {
    raw.m_entries.push_back(c.m_entry);
  }
  CTempFolder folder;
  const auto path = folder.Path() / "a.zip";
  WriteFileBytes(path, BuildRawZip(raw));
  ASSERT_TRUE(FsArchiveWrite(path.string(), "new.txt", "new"));

  auto archive = zip::CZipReader::Open(path.string(), zip::CZipReader::Access::Read);
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->Entries().size(), std::size(kCases) + 1);
  const std::string bytes = ReadFileBytes(path);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].m_what);
    const zip::CZipEntry& written = archive->Entries()[i];
    EXPECT_EQ(written.m_versionMadeBy, kCases[i].m_madeBy);
    EXPECT_EQ(written.m_versionNeeded, kCases[i].m_needed);
    EXPECT_EQ(written.m_externalAttributes, 0x81ED0000u);
    const std::size_t local = static_cast<std::size_t>(written.m_localHeaderOffset);
    ASSERT_LT(local + 6, bytes.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[local + 4]) |
                  (static_cast<unsigned char>(bytes[local + 5]) << 8),
              kCases[i].m_needed)
        << "local header";
  }
}

}  // namespace
