// Reading a whole file that states no size: Linux's /proc.
#include <gtest/gtest.h>

#include "common/read_whole_file.h"

namespace {

TEST(ReadWholeFilePosix, AFileThatStatesNoSizeIsReadToItsEndWithinTheLimit) {
  auto status = ReadWholeFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("VmRSS"), std::string::npos);
  auto cut = ReadWholeFile("/proc/self/status", 16);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), platform::CError::System(EFBIG));
}

}  // namespace
