#pragma once

#include <string>
#include <string_view>
#include <vector>

// A command line for CreateProcessW that the started program's C run time (and
// CommandLineToArgvW) splits back into exactly the arguments given.
namespace platform {

// `arguments[0]` is the program's name: quotes only group there and it cannot hold one, so it is
// quoted whole when it has a blank. Every later argument is quoted when it is empty or holds a
// blank or a quote; inside quotes a quote is escaped by a backslash, and backslashes are doubled
// where a quote follows them.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace platform
