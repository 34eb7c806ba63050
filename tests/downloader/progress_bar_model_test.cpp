/*
 * Checks that the bar's position stays between 0 and the upper limit whichever of the two is
 * changed, and that limits beyond 32 bits are kept whole.
 */
#include "downloader/progress_bar_model.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CProgressBarModel, StartsAtZeroOfHundredAndKeepsItsPositionInRange) {
  CProgressBarModel bar;
  EXPECT_EQ(bar.Upper(), 100);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(60);
  bar.SetRange(40);
  EXPECT_EQ(bar.Position(), 40) << "a narrower range pulls the position in";
}

TEST(CProgressBarModel, KeepsTheWholeUpperLimitAndAPositionUpToIt) {
  // Past 65535 KiB (64 MiB) a 16-bit range would wrap: 71680 KiB would read 6144.
  const std::int64_t kUppers[] = {0, 97, 65535, 65536, 71680, (std::int64_t{5} << 32) + 7};
  for (std::int64_t upper : kUppers) {
    CProgressBarModel bar;
    bar.SetRange(upper);
    EXPECT_EQ(bar.Upper(), upper);
    // With an upper limit of 0 this sets -1, which must come back as 0, hence the max in the
    // expectation.
    bar.SetPosition(upper - 1);
    EXPECT_EQ(bar.Position(), std::max<std::int64_t>(upper - 1, 0));
    bar.SetPosition(upper + 1);
    EXPECT_EQ(bar.Position(), upper);
  }
  CProgressBarModel bar;
  // A negative limit counts as 0.
  bar.SetRange(-1);
  EXPECT_EQ(bar.Upper(), 0);
}

}  // namespace
