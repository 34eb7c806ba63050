#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(FileSystem, Windows1251PathsNameUtf8FilesAndBackslashesSeparate) {
  CTempFolder folder;
  std::string cyrillicFolder = folder.Slashed() + "\xCF\xE0\xEF\xEA\xE0";  // "Папка"
  ASSERT_TRUE(platform::CreateFolder(cyrillicFolder));
  EXPECT_TRUE(fs::is_directory(folder.Path() / "Папка"));
  folder.Write("Папка/file.txt", "x");
  EXPECT_TRUE(platform::PathExists(cyrillicFolder + "\\file.txt"));
  EXPECT_EQ(platform::FileSizeByPath(cyrillicFolder + "/file.txt"), 1u);
}

TEST(FileSystem, SimpleOperationsReportFailure) {
  CTempFolder folder;
  std::string base = folder.Slashed();
  EXPECT_FALSE(platform::PathExists(""));
  EXPECT_FALSE(platform::CreateFolder(base + "a/b")) << "parents are not made";
  EXPECT_FALSE(platform::CreateFolder(base)) << "exists already";
  EXPECT_FALSE(platform::DeleteFile(base)) << "folders are never deleted";
  EXPECT_TRUE(fs::exists(folder.Path()));
  fs::create_directory(folder.Path() / "dir");
  fs::create_directory_symlink(folder.Path() / "dir", folder.Path() / "link");
  EXPECT_FALSE(platform::DeleteFile(base + "link")) << "a link to a folder counts as a folder";
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "link"));
  EXPECT_FALSE(platform::MoveFileReplacing(base + "missing", base + "x"));
  folder.Write("from", "new");
  folder.Write("to", "old");
  EXPECT_TRUE(platform::MoveFileReplacing(base + "from", base + "to"));
  EXPECT_EQ(folder.Read("to"), "new");
}

TEST(FileSystem, WithTrailingSeparatorAppendsASlashUnlessOneEndsIt) {
  const struct {
    const char* m_folder;
    const char* m_result;
  } kCases[] = {{"", "/"}, {"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\"}, {"/", "/"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::WithTrailingSeparator(c.m_folder), c.m_result) << c.m_folder;
  }
}

TEST(FileSystem, ProgramFilePathIsTheRunningExecutable) {
  EXPECT_EQ(platform::ProgramFilePath(), fs::canonical("/proc/self/exe").string());
}

TEST(ReplaceFileContents, KeepsThePermissionBitsOfTheFileItReplaces) {
  CTempFolder folder;
  auto path = folder.Write("data", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(platform::ReplaceFileContents(path.string(), "new"));
  EXPECT_EQ(folder.Read("data"), "new");
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplaceFileContents, AWriteCutShortByTheFileSizeLimitLeavesTheOldContent) {
  CTempFolder folder;
  folder.Write("data", "old");
  // A disk that fills up: the file-size limit refuses the write part-way.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &limit);
  auto replaced = platform::ReplaceFileContents(folder.Slashed() + "data", std::string(5000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(folder.Read("data"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(CFile, AFolderCannotBeOpenedAsAFile) {
  CTempFolder folder;
  fs::create_directory(folder.Path() / "sub");
  const std::string sub = folder.Slashed() + "sub";
  EXPECT_FALSE(platform::CFile::OpenForReading(sub));
  EXPECT_FALSE(platform::CFile::OpenForAppending(sub));
  EXPECT_FALSE(platform::CFile::CreateEmpty(sub));
  EXPECT_FALSE(platform::OverwriteFile(sub, "text"));
  EXPECT_TRUE(fs::is_directory(folder.Path() / "sub"));
}

}  // namespace
