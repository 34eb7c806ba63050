#include "downloader/progress_bar_model.h"

#include <gtest/gtest.h>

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

TEST(CProgressBarModel, KeepsOnlyTheLow16BitsOfTheUpperLimit) {
  struct Case {
    std::int64_t m_upper;
    int m_kept;
  };
  const Case kCases[] = {{0, 0},     {97, 97},      {65535, 65535},
                         {65536, 0}, {71680, 6144}, {(std::int64_t{5} << 32) + 7, 7}};
  for (const auto& c : kCases) {
    CProgressBarModel bar;
    bar.SetRange(c.m_upper);
    EXPECT_EQ(bar.Upper(), c.m_kept) << c.m_upper;
  }
}

}  // namespace
