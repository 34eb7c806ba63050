#pragma once

#include <string>

#include "platform/result.h"

// Symbolic links that a program keeps pointing at something of its own. Paths are
// windows-1251, as everywhere inside the programs (see file_system.h).
namespace platform {

// What PointLinkAt found at the link's place, and so what it did.
enum class LinkPlace {
  Missing,   // nothing was there: the link was made
  Current,   // a link to `target` was there: left as it is
  Stale,     // a link to something else was there: it now points at `target`
  NotALink,  // a file, folder or other entry was there: left alone, never replaced
};

// Makes `link` a symbolic link whose text is `target`, unless something that is no symbolic link
// is there. A stale link is replaced in one rename, so no reader ever sees the name missing.
CResult<LinkPlace> PointLinkAt(const std::string& link, const std::string& target);

}  // namespace platform
