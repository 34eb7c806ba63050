#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/host_context.h"
#include "platform/result.h"

// Starts the program that `commandLine` (unchanged) names, with the rest of the line as its
// arguments, split by the target platform's rules, and returns at once without watching it.
// A bare program name is looked up in the program's own folder, then in the folders of PATH,
// never in the current folder; a name holding a "/" or "\" is a path, relative to the current
// folder. Succeeds once the program has started; the cause when not (empty command line or
// program not found: ENOENT; not executable: the exec's errno).
platform::CResult<void> FsExec(const CHostContext& host, const std::string& commandLine);

// The program file that `name` stands for, by the rule above; nullopt when there is none.
std::optional<std::string> LocateProgram(const CHostContext& host, const std::string& name);
