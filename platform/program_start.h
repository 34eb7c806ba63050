#pragma once

#include <string>
#include <vector>

// What a program is handed when it starts, in the same form on every system.
namespace platform {

// The arguments the program was started with, after its own name, in UTF-8. `argc` and `argv`
// are main()'s: Linux hands them over as they are. On Windows main()'s narrow argv has passed
// through the machine's ANSI code page and lost what that lacks, so the process's own UTF-16
// command line is split instead (by the system's rules) and main()'s are not read.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard input and output carry bytes unchanged: on Windows they are text streams by
// default, which write "\n" as "\r\n" and take "\r\n" and Ctrl+Z as text. Nothing on Linux.
void UseBinaryStandardStreams();

}  // namespace platform
