#include "platform/file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/file_system.h"
#include "platform/system_call_faults.h"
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
  EXPECT_EQ(file->IsAt(path), true);
  fs::rename(path, folder.Slashed() + "moved");
  EXPECT_EQ(file->IsAt(path), false) << "nothing there is no file of ours";
  EXPECT_EQ(file->IsAt(folder.Slashed() + "moved"), true);
  folder.Write("f", "other");
  EXPECT_EQ(file->IsAt(path), false);
  EXPECT_FALSE(platform::CFile::OpenOsPath(folder.Slashed() + "missing",
                                           platform::FileOpenMode::ReadExisting));
}

// A read or write at an offset leaves the position where Read and Write go on, as pread and
// pwrite do: the same on a handle whose system calls at an offset move its position (Windows),
// whatever fails on the way and whoever reads at offsets on another thread meanwhile.
TEST(CFile, ReadsAndWritesAtOffsetsLeaveTheSequentialPosition) {
  CTempFolder folder;
  std::string pattern;
  for (int i = 0; pattern.size() < 1 << 20; ++i) {
    pattern += std::to_string(i) + ",";
  }
  const std::string path = folder.Write("f", pattern).string();
  auto file = platform::CFile::OpenOsPath(path, platform::FileOpenMode::ReadWriteExisting);
  ASSERT_TRUE(file);
  char piece[16];
  ASSERT_EQ(file->Read(piece, 4), 4u);
  ASSERT_EQ(file->ReadAt(1000, piece, sizeof piece), sizeof piece);
  ASSERT_TRUE(file->WriteAt(2000, std::string_view(pattern).substr(2000, 8)));
  {
    // Nothing about the position may depend on a call that can fail.
    platform::CSystemCallFaults seeks(platform::SystemCallKind::Seek, 1, EIO);
    ASSERT_EQ(file->ReadAt(3000, piece, sizeof piece), sizeof piece);
  }
  ASSERT_EQ(file->Read(piece, 4), 4u);
  EXPECT_EQ(std::string(piece, 4), pattern.substr(4, 4)) << "the second read goes on";

  // Reads at offsets on another thread while the file is read through from where it stands.
  std::atomic<bool> done = false;
  std::thread positional([&] {
    char other[64];
    for (std::uint64_t offset = 0; !done; offset = (offset + 4099) % pattern.size()) {
      static_cast<void>(file->ReadAt(offset, other, sizeof other));
    }
  });
  std::string rest(pattern.size() - 8, '\0');
  std::size_t total = 0;
  while (total < rest.size()) {
    auto read = file->Read(rest.data() + total, std::min<std::size_t>(4096, rest.size() - total));
    if (!read || *read == 0) {
      break;
    }
    total += *read;
  }
  done = true;
  positional.join();
  EXPECT_EQ(total, rest.size());
  EXPECT_TRUE(rest == pattern.substr(8)) << "the reads through went astray";
}

// "ab": every write goes to the end, whoever else appends, and the file can still be cut (the
// downloader empties a partial target it opened so).
TEST(CFile, AppendingFilesWriteAtTheEndAndCanBeCut) {
  CTempFolder folder;
  const std::string path = folder.Slashed() + "log";
  auto first = platform::CFile::OpenForAppending(path);
  ASSERT_TRUE(first);
  auto second = platform::CFile::OpenExistingForAppending(path);
  ASSERT_TRUE(second);
  ASSERT_TRUE(first->Write("one "));
  ASSERT_TRUE(second->Write("two "));
  ASSERT_TRUE(first->Write("three"));
  EXPECT_EQ(folder.Read("log"), "one two three");
  ASSERT_TRUE(second->Truncate(0));
  EXPECT_EQ(second->Size(), 0u);
  ASSERT_TRUE(second->Write("again"));
  EXPECT_EQ(folder.Read("log"), "again");

  auto taken = platform::CFile::CreateNewForAppending(path);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), platform::CError::System(EEXIST));
  auto missing = platform::CFile::OpenExistingForAppending(folder.Slashed() + "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::CError::System(ENOENT));
  EXPECT_FALSE(platform::PathExists(folder.Slashed() + "missing"));
}

}  // namespace
