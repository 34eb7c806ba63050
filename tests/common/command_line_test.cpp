#include "common/command_line.h"

#include <gtest/gtest.h>

#include "tests/common/command_line_cases.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheTargetPlatformsRules) {
  for (const auto& c : kCommandLineCases) {
    EXPECT_EQ(SplitCommandLine(c.m_line), c.m_expected) << c.m_line;
  }
}

// Where a command line for a program to start differs from the system's splitting of a
// program's own line: blanks before the program, and a line that names none.
TEST(SplitCommandLine, ALineForAProgramToStartMayBeBlankOrStartWithBlanks) {
  const struct {
    const char* m_line;
    Arguments m_expected;
  } kCases[] = {
      {"", {}},
      {" \t  ", {}},
      {"  prog \t a\t\tb  ", {"prog", "a", "b"}},
      {" \"C:\\a b\\p.exe\" x", {"C:\\a b\\p.exe", "x"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SplitCommandLine(c.m_line), c.m_expected) << c.m_line;
  }
}

TEST(SplitCommandLine, Windows1251BytesPassThrough) {
  EXPECT_EQ(SplitCommandLine("p \xCF\xF0\xE8\xE2\xE5\xF2 \"\xCC\xE8\xF0 x\""),
            (Arguments{"p", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xCC\xE8\xF0 x"}));
}

}  // namespace
