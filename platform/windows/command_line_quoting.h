#pragma once

#include <string>
#include <string_view>
#include <vector>

// A command line for CreateProcessW that the platform's rules (CommandLineToArgvW's, which
// SplitCommandLine in common/command_line.h follows) split back into exactly the arguments given.
// It never writes a quote as "" (whose meaning the C run times have changed over the years),
// only as \", so the C run time of the started program reads it the same way.
namespace platform {

// `arguments[0]` is the program's name: quoted, it ends at the next quote, so it cannot hold
// one and backslashes before its closing quote stay as they are; it is quoted whole when it is
// empty or has a blank. Every later argument is quoted when it is empty or holds a
// blank or a quote; inside quotes a quote is escaped by a backslash, and backslashes are doubled
// where a quote follows them.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace platform
