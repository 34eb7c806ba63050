#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(FileSystem, Windows1251PathsNameUtf8FilesAndBackslashesSeparate) {
  CTempFolder folder;
  std::string cyrillicFolder = folder.Slashed() + "\xCF\xE0\xEF\xEA\xE0";  // "Папка"
  ASSERT_TRUE(platform::CreateFolder(cyrillicFolder));
  EXPECT_TRUE(fs::is_directory(folder.Path() / Utf8Path("Папка")));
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
  EXPECT_FALSE(platform::MoveFileReplacing(base + "missing", base + "x"));
  folder.Write("from", "new");
  folder.Write("to", "old");
  EXPECT_TRUE(platform::MoveFileReplacing(base + "from", base + "to"));
  EXPECT_EQ(folder.Read("to"), "new");
}

TEST(FileSystem, WithTrailingSeparatorAppendsTheSystemsSeparatorUnlessOneEndsIt) {
  const std::string separator(1, kSeparator);
  const struct {
    std::string m_folder;
    std::string m_result;
  } kCases[] = {{"", separator}, {"a", "a" + separator},    {"a/", "a/"}, {"a\\", "a\\"},
                {"/", "/"},      {"a/b", "a/b" + separator}};
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::WithTrailingSeparator(c.m_folder), c.m_result) << c.m_folder;
  }
}

TEST(FileSystem, ToOsPathGivesUtf8WithTheSystemsSeparators) {
  const std::string separator(1, kSeparator);
  EXPECT_EQ(platform::ToOsPath("a/b\\\xCC\xE8\xF0"), "a" + separator + "b" + separator + "Мир");
  EXPECT_EQ(platform::ToOsPath(""), "");
}

TEST(FileSystem, ProgramFilePathIsTheRunningExecutable) {
  const fs::path program = platform::ProgramFilePath();
  EXPECT_TRUE(program.is_absolute()) << program;
  EXPECT_TRUE(fs::is_regular_file(program)) << program;
  EXPECT_EQ(program.filename(), std::string("platform_test") + kProgramSuffix);
}

TEST(FileSystem, MovesReplaceFilesButNeverFoldersOrReadOnlyFiles) {
  CTempFolder folder;
  const std::string base = folder.Slashed();
  folder.Write("from", "new");
  fs::create_directory(folder.Path() / "dir");
  const auto readOnly = folder.Write("read-only", "kept");
  fs::permissions(readOnly,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const struct {
    const char* m_target;
    int m_cause;
  } kCases[] = {{"dir", EISDIR}, {"read-only", EACCES}};
  for (const auto& c : kCases) {
    auto moved = platform::MoveFileReplacing(base + "from", base + c.m_target);
    ASSERT_FALSE(moved) << c.m_target;
    EXPECT_EQ(moved.error(), platform::CError::System(c.m_cause)) << c.m_target;
    auto deleted = platform::DeleteFile(base + c.m_target);
    ASSERT_FALSE(deleted) << c.m_target;
    EXPECT_EQ(deleted.error(), platform::CError::System(c.m_cause)) << c.m_target;
  }
  EXPECT_EQ(folder.Read("read-only"), "kept");
  EXPECT_EQ(folder.Read("from"), "new");
  ASSERT_TRUE(platform::DeleteFile(base + "from"));
  EXPECT_FALSE(platform::PathExists(base + "from"));
  EXPECT_EQ(platform::FileSizeByPath(base + "read-only"), 4u);
  EXPECT_FALSE(platform::FileSizeByPath(base + "missing"));
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

// A folder replaces nothing, whatever the system's move call allows (Wine 8.0's MoveFileExW puts
// a folder in a file's place): the file stays, and so does the folder.
TEST(FileSystem, AFolderIsNeverMovedOntoAFile) {
  CTempFolder folder;
  const std::string base = folder.Slashed();
  fs::create_directory(folder.Path() / "dir");
  folder.Write("dir/inside", "x");
  folder.Write("file", "kept");
  auto moved = platform::MoveFileReplacing(base + "dir", base + "file");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), platform::CError::System(ENOTDIR));
  EXPECT_EQ(folder.Read("file"), "kept");
  EXPECT_EQ(folder.Read("dir/inside"), "x");
  ASSERT_TRUE(platform::MoveFileReplacing(base + "dir", base + "renamed")) << "a free name";
  EXPECT_EQ(folder.Read("renamed/inside"), "x");
}

TEST(FileSystem, FoldersAreToldFromFilesAndMissingPaths) {
  CTempFolder folder;
  folder.Write("file", "");
  const struct {
    const char* m_name;
    bool m_folder;
  } kCases[] = {{"", true},
                {"file", false},
                {"missing", false},
                {"missing/below", false},
                {"file/below", false}};
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::IsFolder(folder.Slashed() + c.m_name), c.m_folder) << c.m_name;
    EXPECT_EQ(platform::IsFolderChecked(folder.Slashed() + c.m_name), c.m_folder) << c.m_name;
  }
}

TEST(FileSystem, SetCurrentFolderMakesRelativePathsResolveThere) {
  CTempFolder folder;
  folder.Write("here.txt", "x");
  const fs::path before = fs::current_path();
  ASSERT_TRUE(platform::SetCurrentFolder(folder.Slashed()));
  EXPECT_TRUE(platform::PathExists("here.txt"));
  fs::current_path(before);
  EXPECT_FALSE(platform::SetCurrentFolder(folder.Slashed() + "missing"));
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
