#include "common/read_whole_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

TEST(ReadWholeFile, ReadsEveryByteIncludingZeros) {
  CTempFolder folder;
  folder.Write("data", "a\0b\r\n"s);
  EXPECT_EQ(ReadWholeFile(folder.Slashed() + "data"), "a\0b\r\n"s);
}

TEST(ReadWholeFile, EmptyFileIsReadAsEmptyText) {
  CTempFolder folder;
  folder.Write("empty", "");
  EXPECT_EQ(ReadWholeFile(folder.Slashed() + "empty"), "");
}

TEST(ReadWholeFile, MissingFileAndFolderFail) {
  CTempFolder folder;
  auto missing = ReadWholeFile(folder.Slashed() + "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::CError::System(ENOENT));
  // The call and its subject, then the system's words for the cause.
  const std::string named = "\"" + folder.Slashed() + "missing\": ";
  EXPECT_NE(missing.error().Describe().find(named), std::string::npos)
      << missing.error().Describe();
  auto aFolder = ReadWholeFile(folder.Slashed());
  ASSERT_FALSE(aFolder);
  EXPECT_EQ(aFolder.error(), platform::CError::System(EISDIR));
}

}  // namespace

namespace {

TEST(ReadWholeFile, AFileLargerThanTheLimitIsNotRead) {
  CTempFolder folder;
  folder.Write("data", std::string(3000, 'x'));
  const std::string path = folder.Slashed() + "data";
  struct Case {
    std::size_t m_limit;
    bool m_read;
  };
  for (const Case& c : {Case{3000, true}, Case{2999, false}, Case{1, false}, Case{100000, true}}) {
    EXPECT_EQ(ReadWholeFile(path, c.m_limit).has_value(), c.m_read) << c.m_limit;
  }
}

}  // namespace
