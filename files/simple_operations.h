#pragma once

#include <cstdint>
#include <string>

#include "core/host_context.h"
#include "platform/result.h"

// The services of the bridge methods that do one file-system step each: success or the cause of
// the failure (the bridge answers 1 or 0 and keeps the cause from the page).

// Sets the root to `path` exactly as given (the program's folder when empty) and returns the
// root now in force.
std::string FsSetRoot(CHostContext& host, const std::string& path);

// Creates the one folder root + name; missing parents are not made.
platform::CResult<void> FsCreate(const CHostContext& host, const std::string& name);

bool FsFileExist(const std::string& path);

// Deletes one file; folders are never removed.
platform::CResult<void> FsDel(const std::string& path);

// Moves or renames within one volume, replacing an existing target file.
platform::CResult<void> FsMove(const std::string& source, const std::string& target);
