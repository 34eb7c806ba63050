// The file-system cases that are Linux by nature: symbolic links, permission bits, rlimits and
// /proc.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(FileSystemPosix, ALinkToAFolderCountsAsAFolder) {
  CTempFolder folder;
  fs::create_directory(folder.Path() / "dir");
  fs::create_directory_symlink(folder.Path() / "dir", folder.Path() / "link");
  EXPECT_FALSE(platform::DeleteFile(folder.Slashed() + "link"));
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "link"));
}

TEST(FileSystemPosix, ProgramFilePathIsTheRunningExecutable) {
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

}  // namespace
