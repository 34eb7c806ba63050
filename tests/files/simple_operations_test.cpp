#include "files/simple_operations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class SimpleOperations : public ::testing::Test {
 protected:
  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
};

TEST_F(SimpleOperations, RootIsSetExactlyAsGivenAndRestoredByTheEmptyString) {
  EXPECT_EQ(FsSetRoot(m_host, "/no/such/folder"), "/no/such/folder");
  EXPECT_EQ(FsSetRoot(m_host, "relative"), "relative");
  EXPECT_EQ(FsSetRoot(m_host, ""), m_folder.Slashed());
  EXPECT_TRUE(FsCreate(m_host, "x"));
  EXPECT_TRUE(fs::is_directory(m_folder.Path() / "x"));
}

TEST_F(SimpleOperations, CreateJoinsTheRootByPlainConcatenation) {
  fs::create_directory(m_folder.Path() / "work");
  FsSetRoot(m_host, m_folder.Slashed() + "work");
  EXPECT_TRUE(FsCreate(m_host, "x"));
  EXPECT_TRUE(fs::is_directory(m_folder.Path() / "workx")) << "a sibling, not a child";
  EXPECT_FALSE(FsCreate(m_host, "x")) << "exists already";
  FsSetRoot(m_host, "");
  EXPECT_FALSE(FsCreate(m_host, "a/b")) << "missing parents are not made";
  EXPECT_FALSE(fs::exists(m_folder.Path() / "a"));
  EXPECT_TRUE(FsCreate(m_host, "\xCF\xE0\xEF\xEA\xE0"));
  EXPECT_TRUE(fs::is_directory(m_folder.Path() / Utf8Path("Папка")));
}

TEST_F(SimpleOperations, FileExistDelAndMove) {
  std::string base = m_folder.Slashed();
  m_folder.Write("a.txt", "a");
  m_folder.Write("b.txt", "b");
  struct Case {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  } cases[] = {
      {"an existing folder exists", FsFileExist(base), 1},
      {"an existing file exists", FsFileExist(base + "a.txt"), 1},
      {"the empty path does not", FsFileExist(""), 0},
      {"a folder is not deleted", static_cast<bool>(FsDel(base)), 0},
      {"a missing file is not deleted", static_cast<bool>(FsDel(base + "missing")), 0},
      {"a missing source is not moved", static_cast<bool>(FsMove(base + "missing", base + "c.txt")),
       0},
      {"a move replaces an existing file",
       static_cast<bool>(FsMove(base + "a.txt", base + "b.txt")), 1},
      {"a file is deleted", static_cast<bool>(FsDel(base + "b.txt")), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
  }
  EXPECT_TRUE(fs::is_empty(m_folder.Path() / "interface"));
  EXPECT_FALSE(fs::exists(m_folder.Path() / "a.txt"));
  EXPECT_FALSE(fs::exists(m_folder.Path() / "b.txt"));
}

TEST_F(SimpleOperations, UnchangedPathsAreRelativeToTheCurrentFolderNotTheRoot) {
  CTempFolder current;
  auto saved = fs::current_path();
  fs::current_path(current.Path());
  current.Write("here.txt", "");
  m_folder.Write("there.txt", "");
  std::int32_t here = FsFileExist("here.txt");
  std::int32_t there = FsFileExist("there.txt");
  std::int32_t moved = static_cast<bool>(FsMove("here.txt", "moved.txt"));
  fs::current_path(saved);
  EXPECT_EQ(here, 1);
  EXPECT_EQ(there, 0);
  EXPECT_EQ(moved, 1);
  EXPECT_TRUE(fs::exists(current.Path() / "moved.txt"));
}

}  // namespace
