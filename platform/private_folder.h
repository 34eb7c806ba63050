#pragma once

#include <string>

#include "platform/result.h"

// The user's private folders, where sockets and locks live. Paths here are OS paths (UTF-8).
namespace platform {

// The user's private folder for sockets and locks, ending in "/": $XDG_RUNTIME_DIR when it is
// this user's with mode 0700, else "kestrane" in the user's cache folder ($XDG_CACHE_HOME or
// ~/.cache), made with mode 0700 and checked the same way. A failure when neither is safe, and
// when a status that decides between them cannot be read (the runtime folder's for any cause
// but its absence): callers that need it then refuse to work rather than use a folder others
// can reach, or another than a second start would choose.
CResult<std::string> UserRuntimeFolder();

// A fresh folder with mode 0700 in the user's runtime folder, "<prefix>-XXXXXX/" with a random
// tail. Nobody else can reach a socket inside it.
CResult<std::string> CreatePrivateFolder(const std::string& prefix);

// Removes the socket file at `socketPath`, then the folder `folder` if it is empty.
void RemoveSocketAndFolder(const std::string& socketPath, const std::string& folder);

}  // namespace platform
