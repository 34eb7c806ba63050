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
  EXPECT_EQ(ReadWholeFile(folder.Slashed() + "missing"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(folder.Slashed()), std::nullopt);
}

}  // namespace
