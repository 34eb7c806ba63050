// The replacement's cases that are Linux by nature: permission bits, owners, sticky folders and
// symbolic-link loops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_replacement.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::CError;
using platform::CFileReplacement;
using platform::InPlaceWriting;
using platform::StagingFile;

// Used as user id and as group id. chown takes plain numbers, so no such account has to exist.
constexpr uid_t kOtherUser = 65534;

// stat follows symbolic links. A failure is recorded but does not end the test, since ASSERT
// macros need a void function; the caller then gets a zeroed status.
struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

// Replaces `path` with `bytes` the way the services do.
platform::CResult<void> Replace(const fs::path& path, const std::string& bytes,
                                StagingFile staging) {
  // The order is fixed: Begin, write through File(), then Commit. An error at any step is returned
  // at once, so a failed write never reaches Commit.
  auto replacement = CFileReplacement::Begin(path.string(), InPlaceWriting::Direct, staging);
  if (!replacement) {
    return replacement.error();
  }
  if (auto written = replacement->File().Write(bytes); !written) {
    return written;
  }
  return replacement->Commit();
}

// Runs each TEST_P below once per staging kind, with a new folder for each run.
class FileReplacementPosix : public testing::TestWithParam<StagingFile> {
 protected:
  CTempFolder m_folder;
};

INSTANTIATE_TEST_SUITE_P(Staging, FileReplacementPosix,
                         testing::Values(StagingFile::UnnamedWhereSupported, StagingFile::Named),
                         [](const auto& info) {
                           // Becomes part of the test's name, where GoogleTest accepts letters,
                           // digits and underscores but no spaces.
                           return info.param == StagingFile::Named ? "Named" : "Unnamed";
                         });

// A rename would change more than the content of these targets, or is impossible: they are
// written in place, and keep everything but their content.
TEST_P(FileReplacementPosix, ATargetThatARenameWouldChangeIsWrittenInPlace) {
  // The setUp lambdas capture nothing, which lets them convert to plain function pointers. An
  // ASSERT inside one returns from that lambda alone, not from the test.
  struct Case {
    const char* what;
    bool needsRoot;
    void (*setUp)(const fs::path& folder, const fs::path& target);
  } cases[] = {
      {"a file with another hard link", false,
       [](const fs::path& folder, const fs::path& target) {
         // A rename would give "target" a new file and leave "other name" with the old content.
         fs::create_hard_link(target, folder / "other name");
       }},
      {"a folder without its owner's write bit", false,
       [](const fs::path& folder, const fs::path&) { chmod(folder.c_str(), 0555); }},
      {"a sticky folder and a file of another user", true,
       [](const fs::path& folder, const fs::path& target) {
         // In a sticky folder, a file may be renamed over by its owner, the folder's owner or a
         // privileged process. Giving both to another user leaves root's privilege as the one way,
         // and the replacement is expected to write in place even then.
         ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
         chmod(folder.c_str(), 01777);
         ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) {
      continue;  // only root can give files to another user
    }
    // A new holder for each case, because setUp changes the inner folder's owner or mode and may
    // add a name to it.
    CTempFolder holder;
    const fs::path folder = holder.Path() / "folder";
    fs::create_directory(folder);
    const fs::path target = folder / "target";
    WriteFileBytes(target, "old content, longer than the new");
    chmod(target.c_str(), 0640);
    c.setUp(folder, target);
    // Taken after setUp, so the link count and owner compared below are those the case arranged.
    const auto before = StatusOf(target);
    for (auto inPlace : {InPlaceWriting::Direct, InPlaceWriting::AfterStaging}) {
      // Restores the long content, since the previous pass left "new". A target that was not cut
      // to the new length would still show the old tail after the commit.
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
      EXPECT_EQ(ReadFileBytes(target), "new");
    }
    const auto after = StatusOf(target);
    // The same inode number shows that the file was written over, not exchanged for another.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Gives the owner the write bit back, without which an ordinary user could not delete the
    // folder's entries.
    chmod(folder.c_str(), 0755);
    // The link count doubles as the expected number of names: 2 for the hard-link case ("target"
    // and "other name"), 1 for the others.
    EXPECT_EQ(NamesIn(folder).size(), before.st_nlink) << "nothing added to the folder";
  }
}

TEST(FileReplacementRefusalPosix, GroupWritableOnlyFilesAndLinkLoopsAreNotReplaced) {
  CTempFolder folder;
  const fs::path groupOnly = folder.Write("group-writable only", "kept");
  // 0464 lets the group write but not the owner. The kernel would let root write regardless, so
  // the expected EACCES has to come from looking at the mode bits.
  chmod(groupOnly.c_str(), 0464);
  // A link may name something that does not exist yet, so the loop can be closed by the second
  // call. Both targets are relative and resolve inside the folder.
  fs::create_symlink("loop-b", folder.Path() / "loop-a");
  fs::create_symlink("loop-a", folder.Path() / "loop-b");
  struct Case {
    const char* name;
    int cause;
  } cases[] = {
      // Read-only for everyone, root included: its owner has no write bit.
      {"group-writable only", EACCES},
      {"loop-a", ELOOP},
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
  EXPECT_EQ(folder.Read("group-writable only"), "kept");
  // is_symlink examines the link itself, so the loop does not make it fail.
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "loop-a"));
  EXPECT_EQ(NamesIn(folder.Path()), namesBefore);
}

// The counterpart of the in-place cases: one link and an ordinary folder, so a new file takes the
// target's place and must be given the old one's owner, group and mode.
TEST_P(FileReplacementPosix, AReplacedFileKeepsItsOwnerGroupAndPermissionBits) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can make a file of another user";
  }
  const fs::path target = m_folder.Write("target", "old");
  ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
  // An unusual mode, with others allowed more than the group, so that default permissions cannot
  // pass for preserved ones.
  chmod(target.c_str(), 0604);
  const auto before = StatusOf(target);
  ASSERT_TRUE(Replace(target, "new", GetParam()));
  const auto after = StatusOf(target);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written over";
  EXPECT_EQ(after.st_uid, kOtherUser);
  EXPECT_EQ(after.st_gid, kOtherUser);
  // The mask drops the file-type bits that st_mode also holds.
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(m_folder.Read("target"), "new");
}

}  // namespace
