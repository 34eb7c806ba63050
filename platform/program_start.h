#pragma once

#include <string>
#include <vector>

// What a program is handed when it starts, in the same form on every system.
namespace platform {

// The program's name as it was started, then its arguments, in UTF-8. `argc` and `argv` are
// main()'s: Linux hands them over as they are. On Windows main()'s narrow argv has passed
// through the machine's ANSI code page and lost what that lacks, so the process's own UTF-16
// command line is split instead, by the system's CommandLineToArgvW (whose rules
// common/command_line.h follows), and main()'s are not read.
std::vector<std::string> ProgramCommandLine(int argc, char** argv);

// The same without the program's name: the arguments alone.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard input and output carry bytes unchanged: on Windows they are text streams by
// default, which write "\n" as "\r\n" and take "\r\n" and Ctrl+Z as text. Nothing on Linux.
void UseBinaryStandardStreams();

}  // namespace platform
