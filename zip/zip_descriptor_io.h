#pragma once

#include <minizip/ioapi.h>

#include <cstdio>

namespace zip {

// What the ZIP kit's "path" points to with DescriptorFileFunctions: a descriptor that the caller
// opened and keeps, and the stream that the kit then works on.
struct CKitFile {
  int m_descriptor = -1;
  mutable FILE* m_stream = nullptr;  // set when the kit opens the file; the kit closes it
};

// The ZIP kit's file functions over a CKitFile: each stream the kit opens is a buffered
// duplicate of the caller's descriptor, so the caller keeps its own checks and locks on the one
// open file.
zlib_filefunc64_def DescriptorFileFunctions();

}  // namespace zip
