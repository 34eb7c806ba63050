#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

// Starting other programs. Paths and arguments are windows-1251 (see file_system.h).
namespace platform {

// True when `path` names a regular file that this process may execute. On Windows, which has no
// execute bit, any regular file; and a name without an extension stands for the ".exe" of that
// name as well, as on the system's own command lines.
bool IsExecutableFile(const std::string& path);

// The absolute folders of the PATH environment variable, in order. Empty and relative entries
// are left out: they would name the current folder.
std::vector<std::string> SearchPathFolders();

// Starts the program file `program` with `arguments` (the first is the program's name as the
// caller wrote it) and the environment and current folder of this process, without a shell. It
// gets no handle of ours (the target platform gives a started program none of the caller's
// handles, and the headless host's standard output is its answer channel), and it outlives
// this process. Fails with the system's cause: the file is missing, not executable or not a
// format the system runs.
// - Linux: the new process runs in a session of its own and is not a child of this one, so it is
//   reaped by the system, never left a zombie here; its standard input, output and error are the
//   null device. Succeeds only once the program has replaced the intermediate image (the exec
//   succeeded).
// - Windows: the arguments become one command line, quoted so that the program's C run time
//   splits it back into them; a console program gets a console of its own and the process a
//   group of its own (our Ctrl+C does not reach it). Succeeds once the process is created.
CResult<void> StartDetachedProgram(const std::string& program,
                                   const std::vector<std::string>& arguments);

}  // namespace platform
