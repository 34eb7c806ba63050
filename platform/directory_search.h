#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// One entry of a folder as the directory search delivers it.
struct CDirectoryEntry {
  std::string m_name;  // bare name, windows-1251 ("?" for what it lacks)
  bool m_isFolder = false;
  // Linux has no archive attribute: a regular file counts as carrying it, nothing else does.
  bool m_hasArchiveAttribute = false;
};

// The entries of `folder` (windows-1251; "." and ".." included) whose names match `pattern`, in
// byte order of their names, so that listings and the choice of the next task file do not depend
// on the file system. The pattern has the target platform's wildcards: "*" and "?", letters
// matched without regard to ASCII case, and "*.*" matching every name. The cause when the folder
// cannot be searched (missing, not a folder, no access).
CResult<std::vector<CDirectoryEntry>> SearchDirectory(const std::string& folder,
                                                      std::string_view pattern);

}  // namespace platform
