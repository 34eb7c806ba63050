// The copy's cases that are Linux by nature: symbolic links and another file system (/dev/shm).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_copy.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 131 + i / 251);
  }
  return bytes;
}

TEST(CopyFileInChunksPosix, ATargetLinkIsFollowed) {
  CTempFolder folder;
  auto source = folder.Write("source", "new");
  folder.Write("real", "old");
  fs::create_symlink("real", folder.Path() / "link");
  ASSERT_TRUE(platform::CopyFileInChunks(source.string(), folder.Slashed() + "link", 1 << 20,
                                         [](std::uint64_t, std::uint64_t) {}));
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "link"));
  EXPECT_EQ(folder.Read("real"), "new");
}

// Between file systems the kernel cannot copy by itself; the copy goes through a buffer.
TEST(CopyFileInChunksPosix, CopiesBetweenFileSystems) {
  if (!fs::is_directory("/dev/shm")) {
    GTEST_SKIP() << "no /dev/shm";
  }
  CTempFolder folder;
  fs::path source = fs::path("/dev/shm") / ("kestrane-copy-" + std::to_string(getpid()));
  std::string bytes = Pattern(3 << 20);
  WriteFileBytes(source, bytes);
  auto copied = platform::CopyFileInChunks(source.string(), folder.Slashed() + "target", 1 << 20,
                                           [](std::uint64_t, std::uint64_t) {});
  fs::remove(source);
  EXPECT_TRUE(copied);
  EXPECT_EQ(folder.Read("target"), bytes);
}

}  // namespace
