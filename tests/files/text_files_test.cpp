#include "files/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/simple_operations.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kMir = "\xCC\xE8\xF0";  // "Мир" in windows-1251

class TextFiles : public ::testing::Test {
 protected:
  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
};

TEST_F(TextFiles, ReadFindsTheFileThroughTheRootOrAFolder) {
  m_folder.Write("a.txt", "Мир");
  fs::create_directory(m_folder.Path() / "sub");
  m_folder.Write("sub/b.txt", "b");
  EXPECT_EQ(FsRead(m_host, "a.txt", ""), kMir);
  EXPECT_EQ(FsRead(m_host, "b.txt", m_folder.Slashed() + "sub"), "b") << "separator appended";
  EXPECT_EQ(FsRead(m_host, "b.txt", m_folder.Slashed() + "sub/"), "b");
  FsSetRoot(m_host, m_folder.Slashed() + "sub");
  EXPECT_EQ(FsRead(m_host, "b.txt", ""), "b") << "a root without separator gets one";
}

TEST_F(TextFiles, ReadsStopWhereTheTextStops) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string read;
    std::string read1251;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFtext", "", "\xEF\xBB\xBFtext"},
      {"a character windows-1251 lacks", "ab中cd", "ab", "ab中cd"},
      {"invalid UTF-8 in the middle",
       "ab\xFF"
       "cd",
       "ab",
       "ab\xFF"
       "cd"},
      {"a first byte of zero", "\0abc"s, "", ""},
      {"a zero byte in the middle", "ab\0cd"s, "ab", "ab"},
      {"line breaks stay as they are", "a\r\nb\nc", "a\r\nb\nc", "a\r\nb\nc"},
      {"an empty file", "", "", ""},
      {"windows-1251 text", kMir, "", kMir},
  };
  for (const auto& c : cases) {
    m_folder.Write("t.txt", c.bytes);
    EXPECT_EQ(FsRead(m_host, "t.txt", ""), c.read) << c.what;
    EXPECT_EQ(FsRead1251(m_host, "t.txt", ""), c.read1251) << c.what;
  }
  EXPECT_EQ(FsRead(m_host, "missing.txt", ""), "");
  EXPECT_EQ(FsRead1251(m_host, "missing.txt", ""), "");
}

TEST_F(TextFiles, WriteStoresUtf8AndReturnsItsSize) {
  std::string path = m_folder.Slashed() + "w.txt";
  EXPECT_EQ(FsWrite(path, "\xC4\xEE\xEC"), 6) << "three Cyrillic letters, two bytes each";
  EXPECT_EQ(m_folder.Read("w.txt"), "Дом");
  EXPECT_EQ(FsWrite(path, "a\nb\r\n"), 5);
  EXPECT_EQ(m_folder.Read("w.txt"), "a\nb\r\n") << "no carriage return added";
  EXPECT_EQ(FsWrite(path, ""), 0);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(TextFiles, WriteThenReadGivesBackEveryWindows1251Text) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 0x98) {
      all += static_cast<char>(byte);
    }
  }
  std::string path = m_folder.Slashed() + "\xD4\xE0\xE9\xEB.txt";  // "Файл.txt"
  EXPECT_GT(FsWrite(path, all), 0);
  EXPECT_TRUE(fs::exists(m_folder.Path() / Utf8Path("Файл.txt")));
  EXPECT_EQ(FsRead(m_host, "\xD4\xE0\xE9\xEB.txt", m_folder.Slashed()), all);
}

TEST_F(TextFiles, WriteIntoAMissingFolderFailsAndCreatesNothing) {
  EXPECT_EQ(FsWrite(m_folder.Slashed() + "missing/w.txt", "x"), 0);
  EXPECT_FALSE(fs::exists(m_folder.Path() / "missing"));
  EXPECT_EQ(FsWrite(m_folder.Slashed(), "x"), 0) << "a folder is not a file";
}

}  // namespace
