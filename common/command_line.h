#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into arguments by the target platform's standard rules. Spaces and tabs
// separate arguments outside double quotes. The first argument, the program, only has its double
// quotes removed (they group, nothing else is special in it). In every later argument:
// - double quotes group and are removed; inside a quoted part, two double quotes in a row give
//   one literal double quote and the part goes on;
// - 2n backslashes before a double quote give n backslashes and the quote groups; 2n+1 give
//   n backslashes and a literal double quote;
// - backslashes anywhere else are literal.
// An empty or all-blank command line gives no argument; a quoted empty string gives an empty one.
// The bytes of windows-1251 and of UTF-8 text pass through unchanged.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
