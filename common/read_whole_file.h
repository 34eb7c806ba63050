#pragma once

#include <cstddef>
#include <string>

#include "common/memory_bound.h"
#include "platform/result.h"

// Reads the whole file at `path` (windows-1251). A failure when the file cannot be opened, sized
// or read, or holds more than `limit` bytes (EFBIG); otherwise the bytes read, which may
// hold zero bytes: readers of text cut it at the first one. An empty file reads as an empty
// string; the callers that treat it as a failure say so themselves. The file is read to its end
// whatever size it states, so a file whose size reads as 0 (as under /proc) gives its bytes.
platform::CResult<std::string> ReadWholeFile(const std::string& path,
                                             std::size_t limit = kMemoryBound);
