#include "platform/directory_search.h"

#include <gtest/gtest.h>

#include <filesystem>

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
