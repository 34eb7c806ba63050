/*
 * Runs searches over real files in a temporary folder and checks which names come back, in what
 * order and with which flags. File names on disk are UTF-8 while the entries carry windows-1251
 * names, so expected values are either written as windows-1251 bytes or converted before the
 * comparison. Searching a missing folder or a plain file has to give a result that tests as false.
 */
#include "platform/directory_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/code_page.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> Names(const std::vector<platform::CDirectoryEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    names.push_back(entry.m_name);
  }
  return names;
}

TEST(DirectorySearch, DeliversEntriesInNameOrderWithTheirKinds) {
  CTempFolder folder;
  folder.Write("b.txt", "");
  folder.Write("a.txt", "");
  folder.Write("Мир.txt", "");
  std::filesystem::create_directory(folder.Path() / "sub");
  auto entries = platform::SearchDirectory(folder.Slashed(), "*.*");
  ASSERT_TRUE(entries);
  // "sub" has no dot, so "*.*" must match such names too. "Мир.txt" comes last because its UTF-8
  // form starts with 0xD0, above the ASCII letters.
  EXPECT_EQ(Names(*entries),
            (std::vector<std::string>{".", "..", "a.txt", "b.txt", "sub", "\xCC\xE8\xF0.txt"}));
  for (const auto& entry : *entries) {
    bool isFolder = entry.m_name == "." || entry.m_name == ".." || entry.m_name == "sub";
    EXPECT_EQ(entry.m_isFolder, isFolder) << entry.m_name;
    EXPECT_EQ(entry.m_hasArchiveAttribute, !isFolder) << entry.m_name;
  }
}

TEST(DirectorySearch, PatternsUseWildcardsWithoutRegardToAsciiCase) {
  CTempFolder folder;
  for (const char* name : {"a.xml", "B.XML", "c.xml.rep", "d.xm", "xml"}) {
    folder.Write(name, "");
  }
  auto entries = platform::SearchDirectory(folder.Slashed(), "*.xml");
  ASSERT_TRUE(entries);
  // "xml" drops out for want of a dot and "c.xml.rep" because the pattern must reach the name's
  // end. 'B' (0x42) sorts before 'a' (0x61): case is ignored in matching, not in ordering.
  EXPECT_EQ(Names(*entries), (std::vector<std::string>{"B.XML", "a.xml"}));
  EXPECT_EQ(Names(*platform::SearchDirectory(folder.Path().string(), "?.xm")),
            (std::vector<std::string>{"d.xm"}));
}

TEST(DirectorySearch, FailsWhenTheFolderCannotBeSearched) {
  CTempFolder folder;
  folder.Write("file", "");
  EXPECT_FALSE(platform::SearchDirectory(folder.Slashed() + "missing/", "*.*"));
  EXPECT_FALSE(platform::SearchDirectory(folder.Slashed() + "file/", "*.*"));
}

}  // namespace

namespace {

// The order must be the byte order of the UTF-8 names, also where names agree in their first 16
// bytes, differ only in length, or are Cyrillic or outside windows-1251 (two such names can look
// the same, "?", once converted).
TEST(DirectorySearch, OrderIsTheByteOrderOfTheFileNamesForManyNames) {
  CTempFolder folder;
  std::vector<std::string> osNames = {
      "entry-0123456789abcdef-b", "entry-0123456789abcdef-a", "entry-0123456789abcdef",
      "entry-0123456789abcde", "Zeta", "alpha", "Мир", "Мир2", "日本", "中文", "a", "ab",
      // Past 16 bytes in agreement, with names converted.
      "entry-0123456789abcdef-Я", "Привет-мир-длинное-б", "Привет-мир-длинное-а",
      "日本語の長い名前です-2", "日本語の長い名前です-1"};
  for (int i = 0; i < 500; ++i) {
    // 7919 and 1000 share no factor, so the 500 names are distinct and come scrambled: n0, n919,
    // n838.
    osNames.push_back("n" + std::to_string((i * 7919) % 1000));
  }
  for (const auto& name : osNames) {
    folder.Write(name, "");
  }
  std::vector<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    expected.push_back(Utf8Text(entry.path().filename()));
  }
  // directory_iterator leaves out these two entries, which the search delivers.
  expected.push_back(".");
  expected.push_back("..");
  std::sort(expected.begin(), expected.end());

  auto entries = platform::SearchDirectory(folder.Slashed(), "*.*");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*entries)[i].m_name, platform::Utf8ToAnsi(expected[i])) << i;
  }
}

}  // namespace
