#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

// What the Windows forms of the child-process helpers share.

// Starts `argv` (UTF-8; argv[0] a path, or a bare name looked up on PATH with ".exe" assumed)
// with the three standard handles given, which are made inheritable for the child alone, and
// `environment` (a UTF-16 block, or nullptr for ours). Keeps the process's handle for
// WaitForExit and returns its id; throws when it cannot start.
ProcessId StartChildProcess(const std::vector<std::string>& argv, HANDLE input, HANDLE output,
                            HANDLE error, const std::wstring* environment,
                            const std::string& workingFolder);

// The handle of a child started here; nullptr when there is none (it has been reaped).
HANDLE ChildProcessHandle(ProcessId pid);
