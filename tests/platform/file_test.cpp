#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(CTemporaryFile, IsRemovedUnlessCommitted) {
  CTempFolder folder;
  const std::string target = folder.Slashed() + "target";
  {
    auto dropped = platform::CTemporaryFile::CreateBeside(target);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(NamesIn(folder.Path()).size(), 1u);
  }
  EXPECT_TRUE(NamesIn(folder.Path()).empty()) << "dropped without a commit";

  {
    auto moved = platform::CTemporaryFile::CreateBeside(target);
    ASSERT_TRUE(moved);
    platform::CTemporaryFile owner = std::move(*moved);
    ASSERT_TRUE(owner.File().Write("new"));
    // A file cannot be renamed over a folder; the file still goes.
    fs::create_directory(folder.Path() / "busy");
    auto failed = owner.CommitOver(folder.Slashed() + "busy");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), platform::CError::System(EISDIR));
  }
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"busy"});

  {
    auto kept = platform::CTemporaryFile::CreateBeside(target);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->File().Write("data"));
    EXPECT_TRUE(kept->CommitOver(target));
  }
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"busy", "target"}));
  EXPECT_EQ(folder.Read("target"), "data");
}

TEST(CDescriptor, OpenGivesTheCauseAndReleaseHandsOverTheDescriptor) {
  CTempFolder folder;
  auto missing = platform::CDescriptor::Open(folder.Slashed() + "missing", O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::CError::System(ENOENT));
  EXPECT_NE(missing.error().Describe().find("No such file"), std::string::npos);

  auto opened = platform::CDescriptor::Open(folder.Slashed() + "made", O_WRONLY | O_CREAT);
  ASSERT_TRUE(opened);
  EXPECT_EQ(fcntl(opened->Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  const int raw = opened->Release();
  EXPECT_FALSE(*opened);
  opened = platform::CDescriptor::Open(folder.Slashed() + "made", O_RDONLY);
  EXPECT_NE(fcntl(raw, F_GETFD), -1) << "a released descriptor stays open";
  close(raw);

  auto folderAsFile = platform::CFile::OpenForReading(folder.Slashed());
  ASSERT_FALSE(folderAsFile);
  EXPECT_EQ(folderAsFile.error(), platform::CError::System(EISDIR));
}

}  // namespace
