#pragma once

#include <cstdint>
#include <string>

#include "core/host_context.h"

// The entries of one folder, one level deep, as lines: each selected name followed by "\n".
// `folder` is the root when empty. Modes: 0 every entry whose name does not begin with ".";
// 1 folders only, with the same name test; 2 every entry that carries the archive attribute,
// whatever its name. Any other mode, and a folder that cannot be searched, give "".
std::string FsList(const CHostContext& host, const std::string& folder, std::int32_t mode);
