#include "common/program_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/user_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(PerUserFolder, AWritableProgramFolderIsKeptAsItIs) {
  CTempFolder folder;
  const CProgramFolder chosen = ChooseProgramFolder(folder.Slashed());
  EXPECT_EQ(chosen.m_folder, folder.Slashed());
  EXPECT_EQ(chosen.m_warning, "");
  EXPECT_TRUE(NamesIn(folder.Path()).empty()) << "nothing is made in a portable folder";
  // A program started by a bare name found on PATH works in the current folder, as ever.
  EXPECT_EQ(ChooseProgramFolder("").m_folder, "");
}

TEST(PerUserFolder, IsMadeWithTheMissingLevelsOfItsPathAndKept) {
  CTempFolder home;
  const std::string folder = home.Slashed() + ".local/share/kestrane/";
  ASSERT_TRUE(platform::MakeUserFolder(folder));
  EXPECT_TRUE(fs::is_directory(home.Path() / ".local" / "share" / "kestrane"));
  // A second start finds it there and takes it as it is.
  home.Write(".local/share/kestrane/kept", "kept");
  ASSERT_TRUE(platform::MakeUserFolder(folder));
  EXPECT_EQ(home.Read(".local/share/kestrane/kept"), "kept");
}

TEST(PerUserFolder, IsRefusedWhereAFileStandsOrThePathIsRelative) {
  CTempFolder home;
  home.Write("file", "not a folder");
  auto made = platform::MakeUserFolder(home.Slashed() + "file/");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), platform::CError::System(ENOTDIR));
  auto relative = platform::MakeUserFolder("relative/kestrane/");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), platform::CError::System(EINVAL));
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(FolderOfProgramFile, CutsAfterTheLastSeparatorOfEitherSystem) {
  const struct {
    const char* m_program;
    const char* m_folder;
  } kCases[] = {{"/opt/Apps/Center/kestrane", "/opt/Apps/Center/"},
                {"C:\\Apps\\Center\\kestrane.exe", "C:\\Apps\\Center\\"},
                {"C:\\Apps/Center\\kestrane.exe", "C:\\Apps/Center\\"},
                {"kestrane", ""}};
  for (const auto& c : kCases) {
    EXPECT_EQ(FolderOfProgramFile(c.m_program), c.m_folder) << c.m_program;
  }
}

}  // namespace
