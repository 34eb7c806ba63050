#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/memory_bound.h"

// Reads the whole file at `path` (windows-1251). Nullopt when the file cannot be opened or sized,
// or holds more than `limit` bytes; otherwise the bytes read, which may
// hold zero bytes: readers of text cut it at the first one. An empty file reads as an empty
// string; the callers that treat it as a failure say so themselves. The file is read to its end
// whatever size it states, so a file whose size reads as 0 (as under /proc) gives its bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit = kMemoryBound);
