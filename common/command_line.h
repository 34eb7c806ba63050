#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into arguments by the target platform's standard rules, those of its
// CommandLineToArgvW (the Windows build splits its own command line with that call, and a test
// holds the two to one table under Wine). Spaces and tabs separate arguments outside double
// quotes.
// - The program, first: when it starts with a double quote, it is what follows up to the next
//   double quote, and the next argument may start right after that quote; otherwise it runs to
//   the first blank, quotes included. Backslashes are plain characters in it.
// - In every later argument double quotes turn quoting on and off and are removed. A run of
//   double quotes gives one literal quote for every third quote that acts on the quoting, counting
//   the one that opened it; a run that leaves two uncounted turns quoting off. So inside quotes
//   `""` is one literal quote that also ends the quoted part, and `"""` outside quotes is one
//   literal quote.
// - 2n backslashes before a double quote give n backslashes and the quote acts as above; 2n+1
//   give n backslashes and a literal double quote. Backslashes anywhere else are literal.
// Blanks before the program are skipped, and an empty or all-blank command line gives no
// argument (CommandLineToArgvW would give the running program's own path: a line handed to
// fs_exec names its program itself). A quoted empty string gives an empty argument. The bytes
// of windows-1251 and of UTF-8 text pass through unchanged.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
