#include "exchange/archive_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <map>
#include <random>

#include "exchange/archive_read.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "tests/exchange/independent_zip.h"
#include "tests/support/raw_zip.h"
#include "tests/support/temp_folder.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace {

std::string Ansi(const std::string& utf8) {
  return platform::Utf8ToAnsi(utf8);
}

std::string Oem(const std::string& utf8) {
  return platform::AnsiToOem(Ansi(utf8));
}

using NameList = std::vector<std::string>;

class ArchiveWrite : public testing::Test {
 protected:
  std::string ArchivePath() const { return (m_folder.Path() / "a.zip").string(); }
  // The files of the test folder, so that a left-over temporary file shows.
  NameList FolderFiles() const {
    NameList files;
    for (const auto& item : std::filesystem::directory_iterator(m_folder.Path())) {
      files.push_back(item.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  CTempFolder m_folder;
};

TEST_F(ArchiveWrite, NewEntryIsAStandardDeflatedEntryWithAnOemName) {
  MakeArchive(ArchivePath(), {{"keep.txt", "kept"}});
  const auto before = platform::LocalTimeNow();
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), Ansi("Папка\\сон.txt"), Ansi("Мир, Ёж!")));
  const auto after = platform::LocalTimeNow();

  auto listing = ListArchive(ArchivePath());
  ASSERT_TRUE(listing.m_read);
  EXPECT_TRUE(listing.m_crcsPass);
  EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
  ASSERT_EQ(Names(listing), (NameList{"keep.txt", Oem("Папка/сон.txt")}));
  const auto& entry = listing.m_entries[1];
  // "сон" in IBM 866 is E1 AE AD, which is also valid UTF-8: the flag must still be clear.
  EXPECT_EQ(entry.m_name, "\x8F\xA0\xAF\xAA\xA0/\xE1\xAE\xAD.txt");
  EXPECT_EQ(entry.m_flags & 0x0800, 0);
  EXPECT_EQ(entry.m_flags & 0x0001, 0);
  EXPECT_EQ(entry.m_method, 8);
  EXPECT_EQ(entry.m_externalAttributes, 0x20u);
  EXPECT_EQ(entry.m_unicodePath, "Папка/сон.txt");
  EXPECT_EQ(entry.m_data, "Мир, Ёж!");
  // MS-DOS time from the local clock, seconds in steps of two.
  auto dosTime = [](const platform::CLocalTime& t) {
    return std::vector<int>{t.m_year, t.m_month, t.m_day, t.m_hour, t.m_minute, t.m_second / 2 * 2};
  };
  EXPECT_TRUE(entry.m_dateTime == dosTime(before) || entry.m_dateTime == dosTime(after));

  EXPECT_EQ(FsArchiveRead(ArchivePath(), Ansi("папка\\сон.txt")), "");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), Ansi("Папка\\сон.TXT")), Ansi("Мир, Ёж!"));
  EXPECT_EQ(FolderFiles(), (NameList{"a.zip"}));
}

TEST_F(ArchiveWrite, OtherEntriesAndTheCommentAreKeptAsTheyWere) {
  std::string binary;
  std::mt19937 random(3);
  for (int i = 0; i < 100000; ++i) {
    binary += static_cast<char>(random());
  }
  MakeArchive(ArchivePath(),
              {{"stored.bin", binary, 0, false, "entry comment"},
               {"deflated.txt", std::string(50000, 'z'), 8},
               {"Привет.txt", "utf-8 name", 8, true},
               {"replace.txt", "old"}},
              "archive comment");
  const auto before = ListArchive(ArchivePath());
  std::filesystem::permissions(ArchivePath(), std::filesystem::perms(0640));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "REPLACE.txt", "new"));

  auto after = ListArchive(ArchivePath());
  EXPECT_TRUE(after.m_crcsPass);
  EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
  EXPECT_EQ(after.m_comment, "archive comment");
  ASSERT_EQ(Names(after), (NameList{"stored.bin", "deflated.txt", "Привет.txt", "REPLACE.txt"}));
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& was = before.m_entries[i];
    const auto& is = after.m_entries[i];
    EXPECT_EQ(is.m_data, was.m_data) << i;
    EXPECT_EQ(is.m_method, was.m_method) << i;
    EXPECT_EQ(is.m_flags, was.m_flags) << i;
    EXPECT_EQ(is.m_crc, was.m_crc) << i;
    EXPECT_EQ(is.m_dateTime, was.m_dateTime) << i;
    EXPECT_EQ(is.m_externalAttributes, was.m_externalAttributes) << i;
    EXPECT_EQ(is.m_createSystem, was.m_createSystem) << i;
    EXPECT_EQ(is.m_comment, was.m_comment) << i;
  }
  EXPECT_EQ(after.m_entries[3].m_data, "new");
  EXPECT_EQ(std::filesystem::status(ArchivePath()).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(FolderFiles(), (NameList{"a.zip"}));
}

TEST_F(ArchiveWrite, EntriesWithDataDescriptorsOrPasswordsSurviveARewrite) {
  MakeStreamedArchive(ArchivePath(),
                      {{"stored.txt", "stored", 0}, {"deflated.txt", "deflated", 8}});
  auto before = ListArchive(ArchivePath());
  ASSERT_EQ(before.m_entries.size(), 2u);
  ASSERT_EQ(before.m_entries[0].m_flags & 0x0008, 0x0008);
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "new.txt", "new"));
  auto after = ListArchive(ArchivePath());
  ASSERT_TRUE(after.m_read);
  EXPECT_TRUE(after.m_crcsPass);
  EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
  ASSERT_EQ(Names(after), (NameList{"stored.txt", "deflated.txt", "new.txt"}));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after.m_entries[i].m_flags, before.m_entries[i].m_flags);
    EXPECT_EQ(after.m_entries[i].m_data, before.m_entries[i].m_data);
  }

  // Info-ZIP checks the password of an entry with a data descriptor against its time, so the
  // flag must survive the copy.
  m_folder.Write("secret.txt", "hidden");
  const auto encrypted = m_folder.Path() / "encrypted.zip";
  MakeEncryptedArchiveWithZip(encrypted, m_folder.Path(), "secret.txt");
  ASSERT_TRUE(UnzipTestPasses(encrypted, "secret"));
  ASSERT_TRUE(FsArchiveWrite(encrypted.string(), "new.txt", "new"));
  ASSERT_TRUE(FsArchiveWrite(encrypted.string(), "new.txt", "newer"));
  EXPECT_TRUE(UnzipTestPasses(encrypted, "secret"));
  auto listing = ListArchive(encrypted);
  ASSERT_TRUE(listing.m_read);
  EXPECT_EQ(Names(listing), (NameList{"secret.txt", "new.txt"}));
  EXPECT_EQ(FsArchiveRead(encrypted.string(), "new.txt"), "newer");
  EXPECT_EQ(FsArchiveRead(encrypted.string(), "secret.txt"), "");
}

TEST_F(ArchiveWrite, ExtraFieldsAreCopiedEvenWhenTheirBlocksAreDamaged) {
  // A block that claims 255 bytes where the field holds 2 (the ZIP kit's own block walker reads
  // past such a field), beside a sound block.
  const std::string damaged(
      "\x99\x99\xFF\x00"
      "ab",
      6);
  const std::string sound("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  MakeArchive(ArchivePath(), {{"damaged.txt", "first", 8, false, "", damaged},
                              {"sound.txt", "second", 0, false, "", sound}});
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "new.txt", "third"));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "damaged.txt"), "first");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "sound.txt"), "second");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "new.txt"), "third");
  const std::string bytes = ReadFileBytes(ArchivePath());
  auto count = [&](const std::string& needle) {
    int found = 0;
    for (auto at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count("damaged.txt" + damaged), 2);  // local and central headers
  EXPECT_EQ(count("sound.txt" + sound), 2);
}

struct NameCase {
  const char* label;
  std::vector<std::string> storedBefore;
  std::string entry;  // windows-1251
  std::vector<std::string> storedAfter;
};

TEST_F(ArchiveWrite, NamesReplaceOrAddAsTheirWindows1251FormsCompare) {
  const NameCase kCases[] = {
      {"same name", {"a.txt"}, "a.txt", {"a.txt"}},
      {"Latin case", {"Read.Me"}, "READ.me", {"READ.me"}},
      {"Cyrillic case", {Oem("Дом.txt")}, Ansi("дом.txt"), {Oem("Дом.txt"), Oem("дом.txt")}},
      {"backslash", {"dir/a.txt", "b"}, "dir\\a.txt", {"b", "dir/a.txt"}},
      {"slash", {"dir/a.txt", "b"}, "dir/a.txt", {"b", "dir/a.txt"}},
      {"stored with a backslash", {"dir\\a.txt"}, "dir/a.txt", {"dir/a.txt"}},
      {"empty name", {"a", "b", "c"}, "", {"a", "b", "c", "file4"}},
      {"empty name replaced", {"", "b"}, "", {"b", "file2"}},
  };
  for (const auto& c : kCases) {
    std::vector<CIndependentEntry> entries;
    for (const auto& name : c.storedBefore) {
      entries.push_back({name, "old " + name});
    }
    MakeArchive(ArchivePath(), entries);
    ASSERT_TRUE(FsArchiveWrite(ArchivePath(), c.entry, "new")) << c.label;
    auto listing = ListArchive(ArchivePath());
    EXPECT_EQ(Names(listing), c.storedAfter) << c.label;
    EXPECT_EQ(listing.m_entries.back().m_data, "new") << c.label;
  }
}

TEST_F(ArchiveWrite, TheSecondWriteOfANameLeavesOneEntry) {
  MakeArchive(ArchivePath(), {{"other", "x"}});
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), Ansi("Заметка.txt"), Ansi("первый")));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), Ansi("Заметка.txt"), Ansi("второй")));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "empty.txt", ""));
  auto listing = ListArchive(ArchivePath());
  ASSERT_EQ(Names(listing), (NameList{"other", Oem("Заметка.txt"), "empty.txt"}));
  EXPECT_EQ(listing.m_entries[1].m_data, "второй");  // two bytes per letter
  EXPECT_EQ(listing.m_entries[1].m_data.size(), 12u);
  EXPECT_EQ(listing.m_entries[2].m_data, "");
  EXPECT_EQ(FsArchiveRead(ArchivePath(), Ansi("Заметка.txt")), Ansi("второй"));
}

TEST_F(ArchiveWrite, APathWrittenWithSlashesIsOneEntryThatOtherToolsShowInUtf8) {
  MakeArchive(ArchivePath(), {{"other", "x"}});
  const std::string name = Ansi("отчёт/итоги.txt");
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), name, Ansi("первый")));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), name, Ansi("второй")));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), name), Ansi("второй"));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), Ansi("отчёт\\итоги.txt")), Ansi("второй"));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), Ansi("отчёт\\итоги.txt"), Ansi("третий")));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), name), Ansi("третий"));

  auto listing = ListArchive(ArchivePath());
  ASSERT_TRUE(listing.m_read);
  EXPECT_TRUE(listing.m_crcsPass);
  ASSERT_EQ(Names(listing), (NameList{"other", Oem("отчёт/итоги.txt")}));
  EXPECT_EQ(listing.m_entries[1].m_flags & 0x0800, 0);
  EXPECT_EQ(listing.m_entries[1].m_unicodePath, "отчёт/итоги.txt");
  EXPECT_EQ(listing.m_entries[1].m_data, "третий");
  EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
  EXPECT_NE(UnzipListing(ArchivePath()).find(" отчёт/итоги.txt\n"), std::string::npos)
      << UnzipListing(ArchivePath());
}

TEST_F(ArchiveWrite, ANameTheOemCodePageLacksIsKeptWholeInUtf8) {
  // "‰" has no IBM 866 form: the stored name has "?" there, the UTF-8 form has it all, and
  // the entry is found and replaced by its own name.
  MakeArchive(ArchivePath(), {});
  const std::string name = Ansi("доля‰.txt");
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), name, "1"));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), name, "2"));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), name), "2");
  auto listing = ListArchive(ArchivePath());
  ASSERT_EQ(Names(listing), (NameList{Oem("доля?.txt")}));
  EXPECT_EQ(listing.m_entries[0].m_unicodePath, "доля‰.txt");
}

TEST_F(ArchiveWrite, OnlyAnExistingArchiveIsWritten) {
  const auto missing = m_folder.Path() / "missing.zip";
  EXPECT_FALSE(FsArchiveWrite(missing.string(), "a.txt", "text"));
  EXPECT_FALSE(std::filesystem::exists(missing));
  m_folder.Write("empty.zip", "");
  EXPECT_FALSE(FsArchiveWrite((m_folder.Path() / "empty.zip").string(), "a.txt", "text"));
  EXPECT_EQ(m_folder.Read("empty.zip"), "");
  m_folder.Write("text.zip", "not an archive");
  const auto text = FsArchiveWrite((m_folder.Path() / "text.zip").string(), "a.txt", "text");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().Describe(),
            "open \"" + (m_folder.Path() / "text.zip").string() + "\": zip: not an archive");
  EXPECT_EQ(m_folder.Read("text.zip"), "not an archive");
  ASSERT_EQ(mkfifo((m_folder.Path() / "fifo.zip").c_str(), 0600), 0);
  EXPECT_FALSE(FsArchiveWrite((m_folder.Path() / "fifo.zip").string(), "a.txt", "text"));
  EXPECT_EQ(FolderFiles(), (NameList{"empty.zip", "fifo.zip", "text.zip"}));
}

TEST_F(ArchiveWrite, AFailedWriteLeavesTheArchiveAsItWas) {
  std::string incompressible;
  std::mt19937 random(5);
  for (int i = 0; i < 200000; ++i) {
    incompressible += static_cast<char>(random());
  }
  MakeArchive(ArchivePath(), {{"data.bin", incompressible, 0}, {"a.txt", "old"}});
  const std::string before = ReadFileBytes(ArchivePath());

  // A name too long for a ZIP header.
  const auto tooLong = FsArchiveWrite(ArchivePath(), std::string(65536, 'n'), "text");
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().Describe(),
            "write archive \"" + ArchivePath() +
                "\": zip: name, extra field or comment too long for its header");
  EXPECT_EQ(ReadFileBytes(ArchivePath()), before);
  EXPECT_EQ(FolderFiles(), (NameList{"a.zip"}));

  // A disk that fills up while the new archive is written: files may not grow past 100 KB.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto savedSignal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto written = FsArchiveWrite(ArchivePath(), "a.txt", "new");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileBytes(ArchivePath()), before);
  EXPECT_EQ(FolderFiles(), (NameList{"a.zip"}));

  EXPECT_TRUE(FsArchiveWrite(ArchivePath(), "a.txt", "new"));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "a.txt"), "new");
}

TEST_F(ArchiveWrite, AnArchiveInUseIsNotWritten) {
  MakeArchive(ArchivePath(), {{"a.txt", "old"}});
  const std::string before = ReadFileBytes(ArchivePath());
  for (auto access : {zip::CZipReader::Access::Read, zip::CZipReader::Access::Update}) {
    auto holder = zip::CZipReader::Open(ArchivePath(), access);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(FsArchiveWrite(ArchivePath(), "a.txt", "new"));
    EXPECT_EQ(ReadFileBytes(ArchivePath()), before);
  }
  EXPECT_EQ(FolderFiles(), (NameList{"a.zip"}));
}

TEST_F(ArchiveWrite, ASymbolicLinkStaysALinkToTheUpdatedArchive) {
  MakeArchive(ArchivePath(), {{"a.txt", "old"}});
  const auto link = m_folder.Path() / "link.zip";
  std::filesystem::create_symlink("a.zip", link);
  ASSERT_TRUE(FsArchiveWrite(link.string(), "a.txt", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "a.txt"), "new");
  EXPECT_EQ(FolderFiles(), (NameList{"a.zip", "link.zip"}));
}

}  // namespace

namespace {

// The entries of an archive as an independent reader sees them, by name.
std::map<std::string, std::string> IndependentContents(const std::filesystem::path& path) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : ListArchive(path).m_entries) {
    contents[entry.m_name] = entry.m_data;
  }
  return contents;
}

TEST_F(ArchiveWrite, CountsPastTheClassicEndRecordNeedAndGetZip64Records) {
  // Rewrites to 1, 2, 65,535 and 65,536 entries: from 65,535 on only a ZIP64 end record can state
  // the count, and Info-ZIP's unzip, Python's zipfile and the next write must all find every entry.
  for (int before : {0, 1, 65534, 65535}) {
    SCOPED_TRACE(before);
    std::vector<CIndependentEntry> entries;
    for (int i = 0; i < before; ++i) {
      entries.push_back({"f" + std::to_string(i), "x", 0});
    }
    MakeArchive(ArchivePath(), entries);
    ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "new.txt", "new"));
    const CListing listing = ListArchive(ArchivePath());
    ASSERT_TRUE(listing.m_read);
    EXPECT_TRUE(listing.m_crcsPass);
    ASSERT_EQ(listing.m_entries.size(), static_cast<std::size_t>(before) + 1);
    EXPECT_EQ(listing.m_entries.back().m_data, "new");
    EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
    EXPECT_EQ(FsArchiveRead(ArchivePath(), "new.txt"), "new");
    if (before > 0) {
      EXPECT_EQ(FsArchiveRead(ArchivePath(), "f" + std::to_string(before - 1)), "x");
    }
  }
}

// Info-ZIP reads an entry's mode by the system that made it: a copied entry that needs ZIP64
// fields must keep that system, or its Unix mode is taken for MS-DOS attributes.
TEST_F(ArchiveWrite, AnEntryNeedingZip64KeepsItsUnixModeForUnzip) {
  CRawZip raw;
  raw.m_entries = {ZeroBombZipEntry("big.bin", std::uint64_t{1} << 32),
                   StoredZipEntry("small.txt", "small")};
  raw.m_entries[0].m_versionMadeBy = 0x031E;           // Unix, 3.0
  raw.m_entries[0].m_externalAttributes = 0x81ED0000;  // rwxr-xr-x
  WriteFileBytes(ArchivePath(), BuildRawZip(raw));
  ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "new.txt", "new"));
  const std::string listing = ZipinfoListing(ArchivePath(), {"big.bin", "small.txt"});
  EXPECT_NE(listing.find("-rwxr-xr-x  4.5 unx 4294967296 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("-rw-r--r--  2.0 unx        5 "), std::string::npos) << listing;
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "small.txt"), "small");
}

// The Unicode Path field goes into no entry of an archive that will hold an entry with a data
// descriptor (Debian 12's unzip refuses such archives), however the writer is called: the rule
// is taken once, from every entry the new archive keeps.
TEST_F(ArchiveWrite, TheUnicodePathFieldIsDecidedFromEveryEntryTheArchiveKeeps) {
  const std::string name = Oem("сон.txt");
  {
    SCOPED_TRACE("the new entry added before the copy of one with a data descriptor");
    MakeStreamedArchive(ArchivePath(), {{"streamed.txt", "streamed", 8}});
    {
      auto archive = zip::CZipReader::Open(ArchivePath(), zip::CZipReader::Access::Update);
      ASSERT_TRUE(archive);
      auto writer = zip::CZipWriter::CreateReplacement(*archive);
      ASSERT_TRUE(writer);
      zip::CZipNewEntry entry;
      entry.m_name = name;
      entry.m_utf8Name = "сон.txt";
      ASSERT_TRUE(writer->AddDeflatedEntry(entry, "new"));
      ASSERT_TRUE(writer->CopyEntry(*archive, 0));
      ASSERT_TRUE(writer->Commit(archive->Comment()));
    }
    const CListing listing = ListArchive(ArchivePath());
    ASSERT_TRUE(listing.m_read);
    ASSERT_EQ(Names(listing), (NameList{name, "streamed.txt"}));
    EXPECT_EQ(listing.m_entries[0].m_unicodePath, std::nullopt);
    EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
  }
  {
    SCOPED_TRACE("the only entry with a data descriptor replaced");
    MakeStreamedArchive(ArchivePath(), {{name, "old", 8}});
    ASSERT_TRUE(FsArchiveWrite(ArchivePath(), Ansi("сон.txt"), Ansi("new")));
    const CListing listing = ListArchive(ArchivePath());
    ASSERT_TRUE(listing.m_read);
    ASSERT_EQ(Names(listing), (NameList{name}));
    EXPECT_EQ(listing.m_entries[0].m_unicodePath, "сон.txt");
    EXPECT_EQ(listing.m_entries[0].m_data, "new");
    EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
  }
}

TEST_F(ArchiveWrite, ARewriteWithoutEntriesIsAnEmptyArchive) {
  MakeArchive(ArchivePath(), {{"a.txt", "old"}}, "kept");
  {
    auto archive = zip::CZipReader::Open(ArchivePath(), zip::CZipReader::Access::Update);
    ASSERT_TRUE(archive);
    auto writer = zip::CZipWriter::CreateReplacement(*archive);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Commit(archive->Comment()));
  }
  const CListing listing = ListArchive(ArchivePath());
  ASSERT_TRUE(listing.m_read);
  EXPECT_TRUE(listing.m_entries.empty());
  EXPECT_EQ(listing.m_comment, "kept");
  EXPECT_EQ(UnzipTestListing(ArchivePath()),
            "warning [" + ArchivePath() + "]:  zipfile is empty\n");
  EXPECT_TRUE(FsArchiveWrite(ArchivePath(), "a.txt", "new"));
  EXPECT_EQ(FsArchiveRead(ArchivePath(), "a.txt"), "new");
}

TEST_F(ArchiveWrite, AStubTheWholeCommentAndZip64RecordsAreKept) {
  std::string stub = "#!/bin/sh\nexit 0\n";
  stub.resize(4314, '\x90');
  const std::string comment = std::string("before\0after", 12);
  struct Case {
    const char* m_what;
    CRawZip m_archive;
  };
  CRawZip plain;
  plain.m_entries = {DeflatedZipEntry("a.txt", "alpha"), StoredZipEntry("b.txt", "beta")};
  CRawZip withStub = plain;
  withStub.m_prefix = stub;
  withStub.m_comment = comment;
  CRawZip zip64 = plain;
  zip64.m_zip64End = true;
  zip64.m_entries[1].m_zip64 = true;
  zip64.m_prefix = stub;
  const Case kCases[] = {{"a stub and a comment with a zero byte", withStub},
                         {"ZIP64 end records and extra fields", zip64}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.m_what);
    WriteFileBytes(ArchivePath(), BuildRawZip(c.m_archive));
    EXPECT_EQ(FsArchiveRead(ArchivePath(), "b.txt"), "beta");
    ASSERT_TRUE(FsArchiveWrite(ArchivePath(), "c.txt", "gamma"));
    const std::string after = ReadFileBytes(ArchivePath());
    EXPECT_TRUE(after.starts_with(c.m_archive.m_prefix));
    EXPECT_TRUE(after.ends_with(c.m_archive.m_comment)) << "comment cut";
    EXPECT_EQ(IndependentContents(ArchivePath()),
              (std::map<std::string, std::string>{
                  {"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}));
    EXPECT_TRUE(UnzipTestPasses(ArchivePath()));
    EXPECT_EQ(ListArchive(ArchivePath()).m_comment, c.m_archive.m_comment);
  }
}

TEST_F(ArchiveWrite, InconsistentDirectoriesAreRefusedAndLeftUntouched) {
  CRawZip base;
  base.m_entries = {StoredZipEntry("a.txt", std::string(1000, 'a')),
                    DeflatedZipEntry("b.txt", "beta")};
  struct Case {
    const char* m_what;
    CRawZip m_archive;
  };
  std::vector<Case> cases;
  CRawZip overlapping = base;
  for (int i = 0; i < 3; ++i) {
    overlapping.m_aliases.emplace_back("copy" + std::to_string(i) + ".txt", 0);
  }
  cases.push_back({"central records pointing at one entry's data", overlapping});
  CRawZip uncounted = base;
  uncounted.m_statedCount = 1;
  cases.push_back({"an entry the end record does not count", uncounted});
  CRawZip overcounted = base;
  overcounted.m_statedCount = 3;
  cases.push_back({"a count larger than the directory", overcounted});
  CRawZip overcounted64 = base;
  overcounted64.m_zip64End = true;
  overcounted64.m_statedCount = 70000;
  cases.push_back({"a ZIP64 count larger than the directory", overcounted64});
  CRawZip lyingSize = base;
  lyingSize.m_entries[0].m_data.resize(10);  // the sizes say 1000: data runs into the next entry
  lyingSize.m_entries[0].m_uncompressedSize = 1000;
  cases.push_back({"a size past the next entry", lyingSize});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_what);
    std::string bytes = BuildRawZip(c.m_archive);
    if (std::string(c.m_what) == "a size past the next entry") {
      // The headers were built from the short data: state 1000 bytes in both.
      for (std::size_t at = bytes.find("PK"); at != std::string::npos;
           at = bytes.find("PK", at + 1)) {
        const std::size_t field = bytes.compare(at, 4, "PK\x03\x04") == 0   ? at + 18
                                  : bytes.compare(at, 4, "PK\x01\x02") == 0 ? at + 20
                                                                            : 0;
        if (field != 0 && bytes.compare(at + (field - at == 18 ? 30 : 46), 5, "a.txt") == 0) {
          bytes[field] = static_cast<char>(1000 & 0xFF);
          bytes[field + 1] = static_cast<char>(1000 >> 8);
        }
      }
    }
    WriteFileBytes(ArchivePath(), bytes);
    EXPECT_FALSE(FsArchiveWrite(ArchivePath(), "new.txt", "text"));
    EXPECT_TRUE(ReadFileBytes(ArchivePath()) == bytes);
    EXPECT_EQ(FsArchiveRead(ArchivePath(), "b.txt"), "");
    EXPECT_EQ(FolderFiles(), (NameList{"a.zip"}));
  }
}

}  // namespace
