#include "platform/file_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 131 + i / 251);
  }
  return bytes;
}

TEST(CopyFileInChunks, ReportsTheStartAndEveryChunk) {
  CTempFolder folder;
  std::string bytes = Pattern(1000);
  auto source = folder.Write("source", bytes);
  Calls calls;
  ASSERT_TRUE(platform::CopyFileInChunks(source.string(), folder.Slashed() + "target", 300,
                                         [&](std::uint64_t total, std::uint64_t copied) {
                                           calls.push_back({total, copied});
                                         }));
  EXPECT_EQ(calls, (Calls{{1000, 0}, {1000, 300}, {1000, 600}, {1000, 900}, {1000, 1000}}));
  EXPECT_EQ(folder.Read("target"), bytes);
}

// A source that shrinks while it is copied makes the copy fail half-way: the old target must
// stay as it was, and no temporary file may remain.
TEST(CopyFileInChunks, AFailureHalfWayLeavesTheOldTarget) {
  CTempFolder folder;
  auto source = folder.Write("source", Pattern(1000));
  folder.Write("target", "old target");
  Calls calls;
  EXPECT_FALSE(platform::CopyFileInChunks(source.string(), folder.Slashed() + "target", 300,
                                          [&](std::uint64_t total, std::uint64_t copied) {
                                            calls.push_back({total, copied});
                                            if (copied == 300) {
                                              fs::resize_file(source, 400);
                                            }
                                          }));
  EXPECT_EQ(calls, (Calls{{1000, 0}, {1000, 300}}));
  EXPECT_EQ(folder.Read("target"), "old target");
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"source", "target"}));
}

TEST(CopyFileInChunks, ATargetLinkIsFollowed) {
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
TEST(CopyFileInChunks, CopiesBetweenFileSystems) {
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
