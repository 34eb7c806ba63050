#include "common/command_line.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

struct Case {
  const char* m_line;
  Arguments m_expected;
};

const Case kCases[] = {
    {"", {}},
    {" \t  ", {}},
    {"prog", {"prog"}},
    {"prog a b", {"prog", "a", "b"}},
    {"  prog \t a\t\tb  ", {"prog", "a", "b"}},
    // The program: quotes group, backslashes are plain characters.
    {R"("C:\Program Files\app.exe" -x)", {R"(C:\Program Files\app.exe)", "-x"}},
    {R"("C:\dir\" next)", {R"(C:\dir\)", "next"}},
    {R"(C:\a" b"\c.exe x)", {R"(C:\a b\c.exe)", "x"}},
    {R"(/opt/my\"prog x)", {R"(/opt/my\prog x)"}},
    // Later arguments: quotes group and may sit inside an argument.
    {R"(p "a b" c)", {"p", "a b", "c"}},
    {R"(p a"b c"d)", {"p", "ab cd"}},
    {R"(p one "two words" "  padded  ")", {"p", "one", "two words", "  padded  "}},
    {R"(p "" x)", {"p", "", "x"}},
    {R"(p "unterminated  arg)", {"p", "unterminated  arg"}},
    // Two double quotes inside a quoted part: one literal quote, and the part goes on.
    {R"(p "a""b c" d)", {"p", R"(a"b c)", "d"}},
    {R"(p """")", {"p", R"(")"}},
    {R"(p a""b)", {"p", "ab"}},
    // Backslashes count only before a double quote.
    {R"(p \"a)", {"p", R"("a)"}},
    {R"(p \\"a b")", {"p", R"(\a b)"}},
    {R"(p \\\"a)", {"p", R"(\"a)"}},
    {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},
    {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
    {R"(p "C:\dir\\" x)", {"p", R"(C:\dir\)", "x"}},
    {R"(p "a\"b")", {"p", R"(a"b)"}},
    // windows-1251 and UTF-8 bytes pass through.
    {"p \xCF\xF0\xE8\xE2\xE5\xF2 \"\xD0\x9C\xD0\xB8\xD1\x80 x\"",
     {"p", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9C\xD0\xB8\xD1\x80 x"}},
};

TEST(SplitCommandLine, FollowsTheTargetPlatformsRules) {
  for (const auto& c : kCases) {
    EXPECT_EQ(SplitCommandLine(c.m_line), c.m_expected) << c.m_line;
  }
}

}  // namespace
