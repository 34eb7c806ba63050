#pragma once

#include <string>
#include <vector>

// Command lines with the arguments that the platform's rules (CommandLineToArgvW's) split them
// into: SplitCommandLine is held to the table on every system, and the system's own call to the
// same table under Wine. Each line starts with its program.
struct CCommandLineCase {
  const char* m_line;
  std::vector<std::string> m_expected;
};

inline const CCommandLineCase kCommandLineCases[] = {
    {"prog", {"prog"}},
    {"prog a b", {"prog", "a", "b"}},
    {"prog \t a\t\tb  ", {"prog", "a", "b"}},
    // The program: quoted, it ends at the next quote; unquoted, at the first blank. Backslashes
    // and quotes inside it are plain characters.
    {R"("C:\Program Files\app.exe" -x)", {R"(C:\Program Files\app.exe)", "-x"}},
    {R"("C:\dir\" next)", {R"(C:\dir\)", "next"}},
    {R"("C:\dir\"next x)", {R"(C:\dir\)", "next", "x"}},
    {R"("C:\no close)", {R"(C:\no close)"}},
    {R"(C:\a" b"\c.exe x)", {R"(C:\a")", R"(b\c.exe x)"}},
    {R"(/opt/my\"prog x)", {R"(/opt/my\"prog)", "x"}},
    // Later arguments: quotes group and may sit inside an argument.
    {R"(p "a b" c)", {"p", "a b", "c"}},
    {R"(p a"b c"d)", {"p", "ab cd"}},
    {R"(p one "two words" "  padded  ")", {"p", "one", "two words", "  padded  "}},
    {R"(p "" x)", {"p", "", "x"}},
    {R"(p x "")", {"p", "x", ""}},
    {R"(p "unterminated  arg)", {"p", "unterminated  arg"}},
    // Runs of quotes: inside quotes "" is one literal quote that also ends the quoted part;
    // every third quote of a run is a literal one.
    {R"(p "a""b c" d)", {"p", R"(a"b)", "c d"}},
    {R"(p "a""" b)", {"p", R"(a" b)"}},
    {R"(p """")", {"p", R"(")"}},
    {R"(p """a b""")", {"p", R"("a)", R"(b")"}},
    {R"(p """""" x)", {"p", R"("")", "x"}},
    {R"(p a""b)", {"p", "ab"}},
    {R"(p "a"""b c")", {"p", R"(a"b c)"}},
    // Backslashes count only before a double quote.
    {R"(p \"a)", {"p", R"("a)"}},
    {R"(p \\"a b")", {"p", R"(\a b)"}},
    {R"(p \\\"a)", {"p", R"(\"a)"}},
    {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},
    {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
    {R"(p "C:\dir\\" x)", {"p", R"(C:\dir\)", "x"}},
    {R"(p "a\"b")", {"p", R"(a"b)"}},
    {R"(p "a\"" b)", {"p", R"(a")", "b"}},
    {R"(p \"" x y)", {"p", R"(" x y)"}},
    // UTF-8 bytes pass through.
    {"p \xD0\x9C\xD0\xB8\xD1\x80 \"\xD0\x9C\xD0\xB8\xD1\x80 x\"",
     {"p", "\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\xB8\xD1\x80 x"}},
};
