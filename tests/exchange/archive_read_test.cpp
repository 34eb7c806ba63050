#include "exchange/archive_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/code_page.h"
#include "tests/exchange/independent_zip.h"
#include "tests/support/temp_folder.h"
#include "zip/zip_reader.h"

namespace {

std::string Ansi(const std::string& utf8) {
  return platform::Utf8ToAnsi(utf8);
}

std::string Oem(const std::string& utf8) {
  return platform::AnsiToOem(Ansi(utf8));
}

class ArchiveRead : public testing::Test {
 protected:
  std::string ArchivePath() const { return (m_folder.Path() / "a.zip").string(); }
  CTempFolder m_folder;
};

TEST_F(ArchiveRead, FindsEntriesByTheirWindows1251NameWithEitherSeparator) {
  MakeArchive(ArchivePath(), {{"dir/file.txt", "in a folder"},
                              {Oem("Папка/Сон.txt"), "Сон"},
                              {"Привет.txt", "flagged", 8, /*utf8=*/true},
                              {"top.TXT", "top", 0},
                              {"win\\sub.txt", "stored with a backslash"}});
  struct Case {
    std::string entry;
    std::string text;
  };
  const Case kCases[] = {
      {"dir\\file.txt", "in a folder"},
      {"DIR\\File.TXT", "in a folder"},  // Latin letters match in any case
      {"dir/file.txt", "in a folder"},   // "/" and "\" name the same entry
      {Ansi("Папка\\Сон.txt"), Ansi("Сон")},
      {Ansi("Папка/Сон.txt"), Ansi("Сон")},
      {Ansi("ПАПКА\\Сон.txt"), ""},     // Cyrillic letters keep their case
      {Ansi("Привет.txt"), "flagged"},  // a name flagged as UTF-8 is read as UTF-8
      {"top.txt", "top"},
      {"win/sub.txt", "stored with a backslash"},
      {"win\\sub.txt", "stored with a backslash"},
      {"top", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FsArchiveRead(ArchivePath(), c.entry), c.text) << platform::AnsiToUtf8(c.entry);
  }
}

TEST_F(ArchiveRead, AUnicodePathFieldNamesTheEntryWhenItsCrcIsOfTheStoredName) {
  MakeArchive(ArchivePath(),
              {{"renamed.txt", "bound", 8, false, "", "", CUnicodePathField{"Новое/имя.txt"}},
               {"stale.txt", "stale", 8, false, "", "",
                CUnicodePathField{"Другое.txt", 1, std::string("older.txt")}},
               {"future.txt", "version 2", 8, false, "", "", CUnicodePathField{"Будущее.txt", 2}},
               {"house.txt", "after another block", 8, false, "",
                std::string("\x99\x99\x02\0ab", 6), CUnicodePathField{"Дом.txt"}}});
  struct Case {
    std::string entry;
    std::string text;
  };
  const Case kCases[] = {
      {Ansi("Новое\\имя.txt"), "bound"},
      {Ansi("Новое/имя.txt"), "bound"},
      {"renamed.txt", ""},  // the field stands for the stored name
      {"stale.txt", "stale"},
      {Ansi("Другое.txt"), ""},  // bound to another name: left aside
      {"future.txt", "version 2"},
      {Ansi("Будущее.txt"), ""},  // a version this reader does not know
      {Ansi("Дом.txt"), "after another block"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FsArchiveRead(ArchivePath(), c.entry), c.text) << platform::AnsiToUtf8(c.entry);
  }
}

TEST_F(ArchiveRead, TextStopsWhereWindows1251OrTheTextEnds) {
  MakeArchive(ArchivePath(), {{"bom.txt", "\xEF\xBB\xBFtext"},
                              {"zero.txt", std::string("before\0after", 12)},
                              {"bad.txt", "good \xD0 rest"},
                              {"empty.txt", ""},
                              {"greek.txt", "ab\xCE\xB1 cd"}});
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "bom.txt"), "");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "zero.txt"), "before");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "bad.txt"), "good ");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "empty.txt"), "");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "greek.txt"), "ab");
}

TEST_F(ArchiveRead, ReadsStoredAndDeflatedEntriesOfOtherTools) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += "Строка " + std::to_string(i) + "\r\n";
  }
  m_folder.Write("big.txt", text);
  m_folder.Write("small.txt", "Мир");
  for (bool store : {true, false}) {
    const auto path = m_folder.Path() / (store ? "stored.zip" : "deflated.zip");
    MakeArchiveWithZip(path, m_folder.Path(), {"big.txt", "small.txt"}, store);
    auto listing = ListArchive(path);
    ASSERT_EQ(listing.m_entries.size(), 2u);
    EXPECT_EQ(listing.m_entries[0].m_method, store ? 0 : 8);
    EXPECT_EQ(FsArchiveRead(path.string(), "big.txt"), Ansi(text));
    EXPECT_EQ(FsArchiveRead(path.string(), "SMALL.txt"), Ansi("Мир"));
  }
  MakeArchive(ArchivePath(), {{"stored.txt", text, 0}, {"deflated.txt", text, 8}});
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "stored.txt"), Ansi(text));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "deflated.txt"), Ansi(text));
}

// The offset of `needle` in the file, which must occur there once.
std::size_t OffsetOf(const std::string& bytes, const std::string& needle) {
  std::size_t at = bytes.find(needle);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.find(needle, at + 1), std::string::npos);
  return at;
}

TEST_F(ArchiveRead, DamagedOrUnreadableEntriesGiveNothing) {
  MakeArchive(ArchivePath(), {{"good.txt", "good data"}, {"bad.txt", "stored data to damage", 0}});
  std::string bytes = ReadFileBytes(ArchivePath());
  bytes[OffsetOf(bytes, "stored data to damage")] = 'S';
  WriteFileBytes(ArchivePath(), bytes);
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "bad.txt"), "");  // CRC mismatch
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "good.txt"), "good data");

  m_folder.Write("secret.txt", "hidden");
  const auto encrypted = m_folder.Path() / "encrypted.zip";
  MakeEncryptedArchiveWithZip(encrypted, m_folder.Path(), "secret.txt");
  auto listing = ListArchive(encrypted);
  ASSERT_EQ(listing.m_entries.size(), 1u);
  ASSERT_EQ(listing.m_entries[0].m_flags & 1, 1);
  EXPECT_EQ(FsArchiveRead(encrypted.string(), "secret.txt"), "");

  // An entry that claims a method the kit has no decoder for (14, LZMA).
  MakeArchive(ArchivePath(), {{"odd.txt", "plain", 0}});
  bytes = ReadFileBytes(ArchivePath());
  for (std::size_t at = bytes.find("PK"); at != std::string::npos; at = bytes.find("PK", at + 1)) {
    if (bytes.compare(at, 4, "PK\x03\x04") == 0) {
      bytes[at + 8] = 14;
    } else if (bytes.compare(at, 4, "PK\x01\x02") == 0) {
      bytes[at + 10] = 14;
    }
  }
  WriteFileBytes(ArchivePath(), bytes);
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "odd.txt"), "");
}

TEST_F(ArchiveRead, EntriesAreReadWithinTheLimitWhateverTheirHeadersSay) {
  const std::string text(5000, 'x');
  MakeArchive(ArchivePath(), {{"deflated.txt", text}, {"stored.txt", text, 0}});
  {
    auto archive = zip::CZipReader::Open(ArchivePath(), zip::CZipReader::Access::Read);
    ASSERT_TRUE(archive);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(archive->ReadEntry(i, 5000), text);
      auto cut = archive->ReadEntry(i, 4999);
      ASSERT_FALSE(cut);
      EXPECT_EQ(cut.error(), platform::CError::System(EFBIG));
    }
  }
  // Uncompressed sizes that lie, in both headers: far larger (no block of that size is taken),
  // and smaller than the data.
  const std::string original = ReadFileBytes(ArchivePath());
  for (std::uint32_t declared : {4000000000u, 4999u, 0u}) {
    SCOPED_TRACE(declared);
    std::string bytes = original;
    for (std::size_t at = bytes.find("PK"); at != std::string::npos;
         at = bytes.find("PK", at + 1)) {
      const std::size_t field = bytes.compare(at, 4, "PK\x03\x04") == 0   ? at + 22
                                : bytes.compare(at, 4, "PK\x01\x02") == 0 ? at + 24
                                                                          : 0;
      for (int i = 0; field != 0 && i < 4; ++i) {
        bytes[field + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
      }
    }
    WriteFileBytes(ArchivePath(), bytes);
    EXPECT_EQ(FsArchiveRead(ArchivePath(), "deflated.txt"), "");
    EXPECT_EQ(FsArchiveRead(ArchivePath(), "stored.txt"), "");
  }
}

TEST_F(ArchiveRead, MissingOrInvalidArchivesGiveNothingAndStayAsTheyWere) {
  EXPECT_EQ(FsArchiveRead((m_folder.Path() / "missing.zip").string(), "a.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "missing.zip"));
  m_folder.Write("empty.zip", "");
  EXPECT_EQ(FsArchiveRead((m_folder.Path() / "empty.zip").string(), "a.txt"), "");
  m_folder.Write("text.zip", "this is not an archive at all");
  EXPECT_EQ(FsArchiveRead((m_folder.Path() / "text.zip").string(), "a.txt"), "");
  EXPECT_EQ(m_folder.Read("text.zip"), "this is not an archive at all");
  EXPECT_EQ(FsArchiveRead(m_folder.Path().string(), "a.txt"), "");  // a folder
  // A FIFO without a writer is not waited for.
  ASSERT_EQ(mkfifo((m_folder.Path() / "fifo.zip").c_str(), 0600), 0);
  EXPECT_EQ(FsArchiveRead((m_folder.Path() / "fifo.zip").string(), "a.txt"), "");

  MakeArchive(ArchivePath(), {{"a.txt", "text"}});
  const std::string before = ReadFileBytes(ArchivePath());
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "a.txt"), "text");
  EXPECT_EQ(ReadFileBytes(ArchivePath()), before);
}

TEST_F(ArchiveRead, AnArchiveOpenForUpdateCannotBeRead) {
  MakeArchive(ArchivePath(), {{"a.txt", "text"}});
  {
    auto updating = zip::CZipReader::Open(ArchivePath(), zip::CZipReader::Access::Update);
    ASSERT_TRUE(updating);
    EXPECT_EQ(FsArchiveRead(ArchivePath(), "a.txt"), "");
  }
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "a.txt"), "text");
}

}  // namespace
