#include "files/file_md5.h"

#include <gtest/gtest.h>

#include <cerrno>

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

// Sizes on both sides of the borders between the pieces (256 KiB; the digests change with the
// piece size), and across 2 MiB, the size of the pieces before. The digests were taken by md5sum
// (and Python's hashlib) from the same bytes.
TEST(FileMd5, FilesAcrossPieceBordersDigestAsMd5sum) {
  const struct {
    std::size_t m_size;
    const char* m_digest;
  } kCases[] = {
      {0, "d41d8cd98f00b204e9800998ecf8427e"},
      {1, "93b885adfe0da089cdf634904fd59f71"},
      {kMd5PieceSize - 1, "0a72b423ca197edf41484ef3cfe845da"},
      {kMd5PieceSize, "b16123b9de0a8004c512dd430e8aecff"},
      {kMd5PieceSize + 1, "698363f30894c01e23d1928b032aa3bd"},
      {3 * kMd5PieceSize + 7, "2d068dcbe811ba1d38e05a4a73a28ffe"},
      {0x200000 - 1, "88acb9bd8226fa7fd7e304de0f593f63"},
      {0x200000, "41ad2b0556e52735f5ef8802ebf943fa"},
      {0x200000 + 1, "1a7862634b07a657c49dec9c3144518d"},
      {3 * 0x200000 + 7, "8d8dde7d90c60010fae39db8a92d6585"},
  };
  CTempFolder folder;
  for (const auto& c : kCases) {
    std::string bytes(c.m_size, '\0');
    for (std::size_t i = 0; i < c.m_size; ++i) {
      bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    auto path = folder.Write("f", bytes);
    EXPECT_EQ(FsMd5File(path.string()), c.m_digest) << c.m_size;
  }
}

TEST(FileMd5, FailuresSayWhichStepFailedAndWhy) {
  CTempFolder folder;
  const struct {
    std::string m_path;
    CMd5Failure::Step m_step;
    int m_errno;
    const char* m_what;
  } kCases[] = {
      {(folder.Path() / "missing").string(), CMd5Failure::Step::Prepare, ENOENT, "missing"},
      {folder.Path().string(), CMd5Failure::Step::Prepare, EISDIR, "a folder"},
      {"", CMd5Failure::Step::Prepare, ENOENT, "no name"},
      // A regular file whose first read fails (EIO: address 0 is never mapped).
      {"/proc/self/mem", CMd5Failure::Step::Hash, EIO, "a read that fails"},
  };
  for (const auto& c : kCases) {
    auto digest = FsMd5File(c.m_path);
    ASSERT_FALSE(digest) << c.m_what;
    EXPECT_EQ(digest.error().m_step, c.m_step) << c.m_what;
    EXPECT_EQ(digest.error().m_cause, platform::CError::System(c.m_errno)) << c.m_what;
  }
}

}  // namespace
