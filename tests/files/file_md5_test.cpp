#include "files/file_md5.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

// The test suite of RFC 1321.
TEST(FileMd5, PublishedDigests) {
  CTempFolder folder;
  const struct {
    const char* m_text;
    const char* m_digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : kCases) {
    auto path = folder.Write("f", c.m_text);
    EXPECT_EQ(FsMd5File(path.string()), c.m_digest) << c.m_text;
  }
}

TEST(FileMd5, ReadsInTwoMebibytePiecesUpToAnEmptyRead) {
  CTempFolder folder;
  const struct {
    std::size_t m_size;
    int m_steps;  // Step() calls that return true
  } kCases[] = {{0, 0}, {1, 1}, {0x200000, 1}, {0x200001, 2}, {3 * 0x200000 + 7, 4}};
  for (const auto& c : kCases) {
    auto path = folder.Write("f", std::string(c.m_size, 'k'));
    CFileMD5 md5(path.string());
    ASSERT_TRUE(md5.m_initialised);
    EXPECT_EQ(md5.m_fileSize, c.m_size);
    int steps = 0;
    while (md5.Step()) {
      ++steps;
    }
    EXPECT_EQ(steps, c.m_steps) << c.m_size;
    EXPECT_TRUE(md5.m_done);
    EXPECT_EQ(md5.m_bytesHashed, c.m_size);
    EXPECT_EQ(md5.Digest().size(), 32u);
    EXPECT_FALSE(md5.Step()) << "nothing more after the end";
    md5.Reset();
    EXPECT_FALSE(md5.m_initialised);
    EXPECT_EQ(md5.Digest(), "");
  }
}

TEST(FileMd5, FailureWords) {
  CTempFolder folder;
  EXPECT_EQ(FsMd5File((folder.Path() / "missing").string()), "INIT_FALSE");
  EXPECT_EQ(FsMd5File(folder.Path().string()), "INIT_FALSE") << "a folder";
  EXPECT_EQ(FsMd5File(""), "INIT_FALSE");
  // A regular file whose first read fails (EIO: address 0 is never mapped).
  EXPECT_EQ(FsMd5File("/proc/self/mem"), "CALC_FALSE");
}

}  // namespace
