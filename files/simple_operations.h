#pragma once

#include <cstdint>
#include <string>

#include "core/host_context.h"

// The bridge methods that do one file-system step each. Results are 1 (done) or 0 (not done);
// the reason for a failure is not reported.

// Sets the root to `path` exactly as given (the program's folder when empty) and returns the
// root now in force.
std::string FsSetRoot(CHostContext& host, const std::string& path);

// Creates the one folder root + name; missing parents are not made.
std::int32_t FsCreate(const CHostContext& host, const std::string& name);

std::int32_t FsFileExist(const std::string& path);

// Deletes one file; folders are never removed.
std::int32_t FsDel(const std::string& path);

// Moves or renames within one volume, replacing an existing target file.
std::int32_t FsMove(const std::string& source, const std::string& target);
