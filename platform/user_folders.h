#pragma once

#include <string>

#include "platform/result.h"

// The folders of the user who runs the program, and whether a folder takes new entries. Paths
// are windows-1251, as everywhere inside the programs (see file_system.h).
namespace platform {

// The user's data folder, ending in "/": $XDG_DATA_HOME when it is absolute, else .local/share
// in the home folder ($HOME); "" when neither can be named.
std::string UserDataFolder();

// True when this process may create entries in `folder`: it is a folder, and the kernel grants
// this process's effective user write and search permission there (a read-only file system
// grants neither).
bool CanCreateEntriesIn(const std::string& folder);

// Makes `folder` a folder of this user that nobody else may change: the missing levels of its
// path are created with mode 0700, and the folder must then be owned by this user with no group
// or other write bit (EPERM otherwise), since the programs keep what they start in it. A link
// to such a folder counts as the folder.
CResult<void> MakeUserFolder(const std::string& folder);

}  // namespace platform
