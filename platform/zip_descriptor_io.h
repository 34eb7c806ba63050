#pragma once

#include <minizip/ioapi.h>

namespace platform {

// The ZIP kit's file functions over a descriptor that the caller opened and keeps: the kit's
// "path" is then a pointer to that descriptor, and each stream the kit opens is a buffered
// duplicate of it, so the caller keeps its own checks and locks on the one open file.
zlib_filefunc64_def DescriptorFileFunctions();

}  // namespace platform
