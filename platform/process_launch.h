#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

// Starting other programs. Paths and arguments are windows-1251 (see file_system.h).
namespace platform {

// True when `path` names a regular file that this process may execute.
bool IsExecutableFile(const std::string& path);

// The absolute folders of the PATH environment variable, in order. Empty and relative entries
// are left out: they would name the current folder.
std::vector<std::string> SearchPathFolders();

// Starts the program file `program` with `arguments` (the first is the program's name as the
// caller wrote it) and the environment and current folder of this process, without a shell. The
// new process runs in a session of its own and is not a child of this one, so it outlives this
// process and is reaped by the system, never left a zombie here. It gets no descriptor of ours:
// its standard input, output and error are the null device (the target platform gives a started
// program none of the caller's handles, and the headless host's standard output is its answer
// channel). Succeeds only once the program has replaced the intermediate image (the exec
// succeeded); otherwise the exec's errno: the file is missing, not executable or not a format
// the system runs.
CResult<void> StartDetachedProgram(const std::string& program,
                                   const std::vector<std::string>& arguments);

}  // namespace platform
