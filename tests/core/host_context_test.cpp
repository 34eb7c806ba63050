#include "core/host_context.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(CHostContext, DerivesAndCreatesItsFoldersFromTheProgramFolder) {
  CTempFolder folder;
  CHostContext host(nullptr, folder.Path().string());
  std::string app = folder.Slashed();
  EXPECT_EQ(host.m_appDir, app);
  EXPECT_EQ(host.m_interfaceDir, app + "interface/");
  EXPECT_EQ(host.m_rootDir, app);
  EXPECT_EQ(host.m_logDir, app + "Log/");
  EXPECT_TRUE(fs::is_empty(folder.Path() / "interface"));
  EXPECT_TRUE(fs::is_empty(folder.Path() / "Log"));
  EXPECT_EQ(host.m_owner, nullptr);
  EXPECT_EQ(host.m_logFileName.size(), std::string("20240131093005.log").size());
}

TEST(CHostContext, LeavesExistingFoldersAsTheyAre) {
  CTempFolder folder;
  folder.Write("interface", "a file, not a folder");
  fs::create_directory(folder.Path() / "Log");
  folder.Write("Log/old.log", "kept");
  CHostContext host(nullptr, folder.Slashed());
  EXPECT_EQ(host.m_interfaceDir, "") << "a file named interface is no folder of pages";
  EXPECT_EQ(folder.Read("Log/old.log"), "kept");
}

TEST(CHostContext, InterfaceFolderThatCannotBeMadeIsEmpty) {
  CTempFolder folder;
  // A program folder that does not exist stands for one that cannot be written.
  CHostContext host(nullptr, folder.Slashed() + "missing/");
  EXPECT_EQ(host.m_interfaceDir, "");
  EXPECT_EQ(host.m_logDir, folder.Slashed() + "missing/Log/");
}

TEST(CHostContext, ProgramFolderIsCutAfterTheLastSeparator) {
  EXPECT_EQ(FolderOfProgramFile("/opt/Apps/Center/kestrane"), "/opt/Apps/Center/");
  EXPECT_EQ(FolderOfProgramFile("kestrane"), "");
}

TEST(CHostContext, LogFileNameIsTheStartTime) {
  EXPECT_EQ(FormatLogFileName({2024, 1, 31, 9, 30, 5}), "20240131093005.log");
  EXPECT_EQ(FormatLogFileName({2025, 1, 1, 0, 0, 0}), "20250101000000.log");
}

}  // namespace
