#include "host/webext/spin_before_sleep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The waits that sleep at once between two looks, while every look misses.
std::vector<unsigned> SleepsBetweenMissedLooks(CSpinBeforeSleep& spin, int looks) {
  std::vector<unsigned> gaps;
  unsigned sleeps = 0;
  while (static_cast<int>(gaps.size()) < looks) {
    if (spin.ShouldLook()) {
      gaps.push_back(sleeps);
      sleeps = 0;
      spin.LookMissed();
    } else {
      ++sleeps;
    }
  }
  return gaps;
}

TEST(SpinBeforeSleep, LooksThatMissInARowDoubleTheWaitsThatSleepAtOnceUpTo255) {
  CSpinBeforeSleep spin(true);
  EXPECT_EQ(SleepsBetweenMissedLooks(spin, 11),
            (std::vector<unsigned>{0, 1, 3, 7, 15, 31, 63, 127, 255, 255, 255}));
}

TEST(SpinBeforeSleep, ALookThatFindsTheReplyMakesTheNextWaitLookAgain) {
  CSpinBeforeSleep spin(true);
  SleepsBetweenMissedLooks(spin, 3);  // the next look comes after 7 sleeps
  for (int i = 0; i < 7; ++i) {
    EXPECT_FALSE(spin.ShouldLook());
  }
  ASSERT_TRUE(spin.ShouldLook());
  spin.LookFound();
  EXPECT_TRUE(spin.ShouldLook());
  spin.LookMissed();
  EXPECT_EQ(SleepsBetweenMissedLooks(spin, 2), (std::vector<unsigned>{1, 3}));
}

TEST(SpinBeforeSleep, NeverLooksWhenKestraneCannotRunBeside) {
  CSpinBeforeSleep spin(false);
  for (int i = 0; i < 300; ++i) {
    EXPECT_FALSE(spin.ShouldLook());
  }
}

}  // namespace
