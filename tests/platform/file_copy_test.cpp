/*
 * Copies files inside a temporary folder and checks three things together: the resulting bytes,
 * the sequence of progress calls and the names left in the folder. The progress callback receives
 * the total size and the bytes copied so far. One test also uses it to change the source between
 * two chunks, which relies on the callback running during the copy.
 */
#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The i / 251 term keeps the bytes from repeating with period 256, so a misplaced chunk shows up.
// Byte 0 is 0, while byte 256 is 1: 256 * 131 leaves 0 in the low eight bits and 256 / 251 adds 1.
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
  // The call with 0 comes before any data, and the last chunk is the remaining 100 bytes: five
  // calls for 1000 bytes in chunks of 300.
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
                                              // Leaves 100 bytes after the 300 already copied, so
                                              // the second chunk comes up short and must not be
                                              // reported.
                                              fs::resize_file(source, 400);
                                            }
                                          }));
  EXPECT_EQ(calls, (Calls{{1000, 0}, {1000, 300}}));
  EXPECT_EQ(folder.Read("target"), "old target");
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"source", "target"}));
}

TEST(CopyFileInChunks, ACopyOntoItselfKeepsTheContentAndAFailureBeforeTheDataReportsNothing) {
  CTempFolder folder;
  const std::string bytes = Pattern(5000);
  auto source = folder.Write("source", bytes);
  ASSERT_TRUE(platform::CopyFileInChunks(source.string(), source.string(), 1000,
                                         [](std::uint64_t, std::uint64_t) {}));
  EXPECT_EQ(folder.Read("source"), bytes);
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"source"});

  fs::create_directory(folder.Path() / "folder");
  // In order: no source, a folder as source, a target in a folder that does not exist, and a
  // folder as target. None may reach even the first call with 0 bytes copied.
  const struct {
    std::string m_source;
    std::string m_target;
  } kFailing[] = {{folder.Slashed() + "missing", folder.Slashed() + "target"},
                  {folder.Slashed() + "folder", folder.Slashed() + "target"},
                  {source.string(), folder.Slashed() + "missing/target"},
                  {source.string(), folder.Slashed() + "folder"}};
  for (const auto& c : kFailing) {
    bool reported = false;
    EXPECT_FALSE(platform::CopyFileInChunks(c.m_source, c.m_target, 1000,
                                            [&](std::uint64_t, std::uint64_t) { reported = true; }))
        << c.m_source << " " << c.m_target;
    EXPECT_FALSE(reported) << c.m_source << " " << c.m_target;
  }
  // Neither "target" nor a temporary file may be left by the failed copies.
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"folder", "source"}));
}

}  // namespace
