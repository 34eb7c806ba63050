#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/host_context.h"

// Starts the program that `commandLine` (unchanged) names, with the rest of the line as its
// arguments, split by the target platform's rules, and returns at once without watching it.
// A bare program name is looked up in the program's own folder, then in the folders of PATH,
// never in the current folder; a name holding a "/" or "\" is a path, relative to the current
// folder. Returns 1 when the program has started, 0 when not (empty command line, program not
// found, not executable).
std::int32_t FsExec(const CHostContext& host, const std::string& commandLine);

// The program file that `name` stands for, by the rule above; nullopt when there is none.
std::optional<std::string> LocateProgram(const CHostContext& host, const std::string& name);
