#pragma once

#include <string>

#include "core/host_context.h"

// The path rule of the file services. Only fs_create, fs_list, fs_read and fs_read_1251 consult
// the root; every other method hands its paths to the platform unchanged, so a relative path
// there is resolved against the current folder, never against the root.

// The root followed directly by `name`: plain concatenation, nothing inserted between.
std::string JoinToRoot(const CHostContext& host, const std::string& name);

// `folder` (the root when empty) with a trailing separator (platform::WithTrailingSeparator).
std::string FolderWithSeparator(const CHostContext& host, const std::string& folder);
