#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::CError;
using platform::CFileReplacement;
using platform::InPlaceWriting;
using platform::StagingFile;

// Replaces `path` with `bytes` the way the services do.
platform::CResult<void> Replace(const fs::path& path, const std::string& bytes,
                                StagingFile staging = StagingFile::UnnamedWhereSupported,
                                InPlaceWriting inPlace = InPlaceWriting::Direct) {
  auto replacement = CFileReplacement::Begin(Utf8Text(path), inPlace, staging);
  if (!replacement) {
    return replacement.error();
  }
  if (auto written = replacement->File().Write(bytes); !written) {
    return written;
  }
  return replacement->Commit();
}

// Both kinds of staging file: the unnamed one, and the named one that file systems without
// unnamed files get.
class FileReplacement : public testing::TestWithParam<StagingFile> {
 protected:
  CTempFolder m_folder;
};

INSTANTIATE_TEST_SUITE_P(Staging, FileReplacement,
                         testing::Values(StagingFile::UnnamedWhereSupported, StagingFile::Named),
                         [](const auto& info) {
                           return info.param == StagingFile::Named ? "Named" : "Unnamed";
                         });

TEST_P(FileReplacement, NothingIsSeenBeforeTheCommitAndNothingIsLeftWithoutIt) {
  const fs::path target = m_folder.Path() / "target";
  {
    auto dropped = CFileReplacement::Begin(target.string(), InPlaceWriting::Direct, GetParam());
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->File().Write("new"));
    // The unnamed file has no name at all; the named one only a hidden one.
    EXPECT_EQ(NamesIn(m_folder.Path()).size(),
              GetParam() == StagingFile::Named || !kUnnamedFiles ? 1u : 0u);
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_TRUE(NamesIn(m_folder.Path()).empty()) << "dropped without a commit";

  {
    auto failing = CFileReplacement::Begin(target.string(), InPlaceWriting::Direct, GetParam());
    ASSERT_TRUE(failing);
    ASSERT_TRUE(failing->File().Write("new"));
    // What stands at the target by the time of the commit cannot be replaced by a file.
    fs::create_directory(target);
    auto failed = failing->Commit();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), CError::System(EISDIR));
  }
  EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{"target"});
  fs::remove(target);

  ASSERT_TRUE(Replace(target, "data", GetParam()));
  EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{"target"});
  EXPECT_EQ(m_folder.Read("target"), "data");
}

TEST_P(FileReplacement, TargetNamesUpToTheLengthLimitAreMadeAndReplaced) {
  std::string cyrillic;
  for (int i = 0; i < 127; ++i) {
    cyrillic += "Ж";  // 254 bytes
  }
  for (const std::string& name : {std::string(255, 'n'), std::string(241, 'n'), cyrillic}) {
    SCOPED_TRACE(name.size());
    const fs::path target = m_folder.Path() / Utf8Path(name);
    ASSERT_TRUE(Replace(target, "first", GetParam()));
    ASSERT_TRUE(Replace(target, "second", GetParam()));
    EXPECT_EQ(m_folder.Read(name), "second");
    EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{name});
    fs::remove(target);
  }
}

TEST(FileReplacementRefusal, ReadOnlyFilesFoldersAndMissingFoldersAreNotReplaced) {
  CTempFolder folder;
  const fs::path readOnly = folder.Write("read-only", "kept");
  fs::permissions(readOnly,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory(folder.Path() / "folder");
  struct Case {
    const char* name;
    int cause;
  } cases[] = {
      // Read-only for everyone, root included.
      {"read-only", EACCES},
      {"folder", EISDIR},
      {"missing/target", ENOENT},
  };
  const auto namesBefore = NamesIn(folder.Path());
  for (const auto& c : cases) {
    for (auto inPlace : {InPlaceWriting::Direct, InPlaceWriting::AfterStaging}) {
      auto refused = CFileReplacement::Begin((folder.Path() / c.name).string(), inPlace,
                                             StagingFile::UnnamedWhereSupported);
      ASSERT_FALSE(refused) << c.name;
      EXPECT_EQ(refused.error(), CError::System(c.cause)) << c.name;
    }
  }
  EXPECT_EQ(folder.Read("read-only"), "kept");
  EXPECT_EQ(NamesIn(folder.Path()), namesBefore);
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

// A rename would leave the other names of a file with its old content: such a target is
// written in place, and all its names see the new content.
TEST_P(FileReplacement, AFileWithAnotherHardLinkIsWrittenInPlace) {
  const fs::path target = m_folder.Write("target", "old content, longer than the new");
  fs::create_hard_link(target, m_folder.Path() / "other name");
  for (auto inPlace : {InPlaceWriting::Direct, InPlaceWriting::AfterStaging}) {
    WriteFileBytes(target, "old content, longer than the new");  // over it, in place
    auto replacement = CFileReplacement::Begin(target.string(), inPlace, GetParam());
    ASSERT_TRUE(replacement);
    EXPECT_TRUE(replacement->InPlace());
    ASSERT_TRUE(replacement->File().Write("new"));
    if (inPlace == InPlaceWriting::AfterStaging) {
      EXPECT_EQ(ReadFileBytes(target), "old content, longer than the new")
          << "the old content stays readable until the commit";
    }
    ASSERT_TRUE(replacement->Commit());
    EXPECT_EQ(m_folder.Read("target"), "new");
    EXPECT_EQ(m_folder.Read("other name"), "new");
    EXPECT_EQ(NamesIn(m_folder.Path()), (std::vector<std::string>{"other name", "target"}));
  }
}

// Another program that reads the target keeps it open: Windows renames nothing over an open
// file, so the content goes over the old one there; either way the target has the new content
// and nothing else is left.
TEST_P(FileReplacement, ATargetThatAnotherHandleHoldsIsReplacedAllTheSame) {
  const fs::path target = m_folder.Write("target", "old content, longer than the new");
  auto holder = platform::CFile::OpenOsPath(target.string(), platform::FileOpenMode::ReadExisting);
  ASSERT_TRUE(holder);
  for (auto inPlace : {InPlaceWriting::Direct, InPlaceWriting::AfterStaging}) {
    auto replacement = CFileReplacement::Begin(target.string(), inPlace, GetParam());
    ASSERT_TRUE(replacement);
    ASSERT_TRUE(replacement->File().Write(inPlace == InPlaceWriting::Direct ? "new" : "newer"));
    ASSERT_TRUE(replacement->Commit());
    EXPECT_EQ(m_folder.Read("target"), inPlace == InPlaceWriting::Direct ? "new" : "newer");
    EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{"target"});
  }
}

}  // namespace
