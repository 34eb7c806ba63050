#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(CFile, AFolderIsNoFile) {
  CTempFolder folder;
  auto folderAsFile = platform::CFile::OpenForReading(folder.Slashed());
  ASSERT_FALSE(folderAsFile);
  EXPECT_EQ(folderAsFile.error(), platform::CError::System(EISDIR));
}

TEST(CFile, ReadsAndWritesAtOffsetsCutsAndLocks) {
  CTempFolder folder;
  const std::string path = folder.Write("f", "0123456789").string();
  auto file = platform::CFile::OpenOsPath(path, platform::FileOpenMode::ReadWriteExisting);
  ASSERT_TRUE(file);
  struct ReadCase {
    std::uint64_t m_offset;
    std::size_t m_size;
    std::string m_read;
  };
  for (const ReadCase& c : {ReadCase{2, 3, "234"}, ReadCase{8, 5, "89"}, ReadCase{20, 4, ""}}) {
    std::string buffer(c.m_size, '?');
    auto read = file->ReadAt(c.m_offset, buffer.data(), buffer.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(buffer.substr(0, *read), c.m_read) << c.m_offset;
  }
  ASSERT_TRUE(file->WriteAt(12, "ab"));
  EXPECT_EQ(folder.Read("f"), std::string("0123456789\0\0ab", 14));
  ASSERT_TRUE(file->Truncate(4));
  EXPECT_EQ(file->Size(), 4u);
  EXPECT_EQ(folder.Read("f"), "0123");

  // Shared locks go together, an exclusive one goes alone.
  ASSERT_TRUE(file->Lock(platform::FileLock::Shared));
  auto reader = platform::CFile::OpenOsPath(path, platform::FileOpenMode::ReadExisting);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->Lock(platform::FileLock::Shared));
  auto updater = platform::CFile::OpenOsPath(path, platform::FileOpenMode::ReadWriteExisting);
  ASSERT_TRUE(updater);
  auto refused = updater->Lock(platform::FileLock::Exclusive);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), platform::CError::System(EWOULDBLOCK));

  // Another file put in its place is not this one, nor is a missing one; the file moved away is.
  EXPECT_TRUE(file->IsAt(path));
  fs::rename(path, folder.Slashed() + "moved");
  EXPECT_FALSE(file->IsAt(path));
  EXPECT_TRUE(file->IsAt(folder.Slashed() + "moved"));
  folder.Write("f", "other");
  EXPECT_FALSE(file->IsAt(path));
  EXPECT_FALSE(platform::CFile::OpenOsPath(folder.Slashed() + "missing",
                                           platform::FileOpenMode::ReadExisting));
}

}  // namespace
