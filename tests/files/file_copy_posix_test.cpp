// A copy of 3 GiB as Linux makes it cheap: a sparse file, which the copy keeps sparse.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/files/file_copy_fixture.h"

namespace {

// Over 2 GiB the low 32 bits of the counts print negative. A sparse file costs no disk, and the
// copy keeps it sparse.
TEST_F(FileCopy, ThreeGibibytesShowNegativeCounts) {
  const std::uint64_t kSize = std::uint64_t{3} << 30;
  const off_t kDataAt = (off_t{2} << 30) + 5;
  {
    int descriptor = open(Path("source").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(pwrite(descriptor, "data", 4, kDataAt), 4);
    ASSERT_EQ(ftruncate(descriptor, static_cast<off_t>(kSize)), 0);
    close(descriptor);
  }
  EXPECT_EQ(Copy(Path("source"), Path("target")), 1);

  const std::int32_t kTotal = -1073741824;  // 0xC0000000
  const std::uint64_t kChunks = (kSize + kCopyChunkSize - 1) / kCopyChunkSize;
  ASSERT_EQ(m_owner.m_events.size(), kChunks + 4);
  EXPECT_EQ(m_owner.m_events.front(), "start 0,0");
  for (std::uint64_t i = 0; i <= kChunks; ++i) {
    auto copied = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kSize, i * kCopyChunkSize)));
    EXPECT_EQ(m_owner.m_events[1 + i],
              "progress " + std::to_string(kTotal) + "," + std::to_string(copied));
  }
  EXPECT_EQ(m_owner.m_events[kChunks + 1], "progress -1073741824,-1073741824");
  EXPECT_EQ(m_owner.m_events[kChunks + 2], "returned 1");
  EXPECT_EQ(m_owner.m_events[kChunks + 3], "end 0,0");

  struct stat status {};
  ASSERT_EQ(stat(Path("target").c_str(), &status), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), kSize);
  EXPECT_LT(status.st_blocks * 512, 1 << 20) << "the copy stays sparse";
  int descriptor = open(Path("target").c_str(), O_RDONLY);
  char bytes[6] = {};
  EXPECT_EQ(pread(descriptor, bytes, 6, kDataAt - 1), 6);
  close(descriptor);
  EXPECT_EQ(std::string(bytes, 6), std::string("\0data\0", 6));
}

}  // namespace
