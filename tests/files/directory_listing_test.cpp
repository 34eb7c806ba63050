#include "files/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/simple_operations.h"
#include "platform/code_page.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class DirectoryListing : public ::testing::Test {
 protected:
  DirectoryListing() {
    fs::create_directory(m_folder.Path() / "sub");
    fs::create_directory(m_folder.Path() / ".git");
    m_folder.Write("a.txt", "");
    m_folder.Write(".config", "");
    m_folder.Write("\xD0\x9C\xD0\xB8\xD1\x80.txt", "");  // "Мир.txt" in UTF-8
    // Where the system lets a program make symbolic links (Linux; not Wine, nor Windows without
    // the right), a link counts as what it points at.
    std::error_code failed;
    fs::create_symlink("a.txt", m_folder.Path() / "link", failed);
    fs::create_directory_symlink("sub", m_folder.Path() / "linkdir", failed);
    m_links = !failed && fs::is_symlink(m_folder.Path() / "link");
    if (!m_links) {
      fs::remove(m_folder.Path() / "link", failed);
    }
  }
  // `withLinks` when the links were made, else `without`.
  std::string Links(const std::string& withLinks, const std::string& without) const {
    return m_links ? withLinks : without;
  }

  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
  bool m_links = false;
};

TEST_F(DirectoryListing, ModesSelectByNameAndAttribute) {
  const std::string kCyrillic = "\xCC\xE8\xF0.txt";  // "Мир.txt" in windows-1251
  const struct {
    std::int32_t m_mode;
    std::string m_expected;
  } kCases[] = {
      {0, "Log\na.txt\ninterface\n" + Links("link\nlinkdir\n", "") + "sub\n" + kCyrillic + "\n"},
      {1, "Log\ninterface\n" + Links("linkdir\n", "") + "sub\n"},
      // Regular files carry the archive attribute, folders do not; no name test.
      {2, ".config\na.txt\n" + Links("link\n", "") + kCyrillic + "\n"},
      {3, ""},
      {-1, ""},
      {0x7FFFFFFF, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FsList(m_host, m_folder.Path().string(), c.m_mode), c.m_expected)
        << "mode " << c.m_mode;
  }
}

TEST_F(DirectoryListing, FolderArgumentRules) {
  std::string withSlash = FsList(m_host, m_folder.Slashed(), 1);
  EXPECT_EQ(withSlash, "Log\ninterface\n" + Links("linkdir\n", "") + "sub\n");
  EXPECT_EQ(FsList(m_host, m_folder.Path().string(), 1), withSlash);
  EXPECT_EQ(FsList(m_host, "", 1), withSlash) << "the root";
  EXPECT_EQ(FsList(m_host, m_folder.Path().string() + "\\sub\\", 0), "") << "empty sub-folder";
  EXPECT_EQ(FsList(m_host, m_folder.Slashed() + "sub", 2), "");
  FsSetRoot(m_host, m_folder.Slashed() + "sub");
  EXPECT_EQ(FsList(m_host, "", 0), "");
  EXPECT_EQ(FsList(m_host, "", 1), "");
  for (std::int32_t mode : {0, 1, 2}) {
    EXPECT_EQ(FsList(m_host, m_folder.Slashed() + "missing", mode), "");
    EXPECT_EQ(FsList(m_host, m_folder.Slashed() + "a.txt", mode), "") << "a file";
  }
}

// Names short enough to be copied from their sort keys and longer ones, around the 16-byte
// boundary, ASCII and Cyrillic, with dot names that mode 0 leaves out, in a folder big enough to
// be sorted by radix: each comes out whole, in byte order of the names on the file system.
TEST(DirectoryListingNames, EveryLengthComesOutWhole) {
  CTempFolder folder;
  CHostContext host{nullptr, folder.Slashed()};
  std::vector<std::string> osNames;
  for (std::size_t length = 1; length <= 40; ++length) {
    osNames.push_back(std::string(length, 'n'));
    osNames.push_back(std::string(".").append(length, 'd'));
    osNames.push_back(std::string(length, 'n') + "\xD0\xAF");  // "Я" at the end
    if (length < 20) {
      osNames.push_back(std::string(length, 'n') + "\x7F");  // a byte above every letter
    }
  }
  osNames.push_back(std::string(255, 'z'));
  fs::create_directory(folder.Path() / "names");
  for (const auto& name : osNames) {
    folder.Write("names/" + name, "");
  }
  std::sort(osNames.begin(), osNames.end());
  std::string expected;
  for (const auto& name : osNames) {
    if (name[0] != '.') {
      expected += platform::Utf8ToAnsi(name) + "\n";
    }
  }
  EXPECT_EQ(FsList(host, folder.Slashed() + "names", 0), expected);
}

}  // namespace
