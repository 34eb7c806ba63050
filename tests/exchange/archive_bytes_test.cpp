// The bytes of rewritten archives, compared with those that the program wrote before its ZIP
// writer was its own: tests/exchange/archive_bytes/ holds each starting archive (NAME.zip) and
// what the earlier writer made of it (CASE.written.zip), the new entry's time fields zeroed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "exchange/archive_write.h"
#include "platform/code_page.h"
#include "tests/support/temp_folder.h"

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

}  // namespace
